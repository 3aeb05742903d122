#EXTM3U
http://a/b;c
