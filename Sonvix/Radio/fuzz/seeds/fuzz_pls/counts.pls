[playlist]
numberofentries=2147483647
File1=http://a
File2=x
[favorites]
numberofentries=-4
