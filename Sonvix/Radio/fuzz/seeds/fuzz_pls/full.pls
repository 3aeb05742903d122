[favorites]
numberofentries=2

Favorite1=Rock
Favorite2=Jazz

[playlist]
numberofentries=3

File1=http://radio.example/0
Title1=Sender 0
Type1=
Genre1=
TitleFormat1=%1 - %2
SplitSize1=
SplitMode1=3
Bitrate1=
Offset1=
Overlap1=10
Favorites1=0
Rating1=
BlackList1=

File2=http://radio.example/1
Title2=Sender 1
Type2=
Genre2=
TitleFormat2=%1 - %2
SplitSize2=
SplitMode2=3
Bitrate2=
Offset2=
Overlap2=10
Favorites2=1
Rating2=
BlackList2=

File3=http://radio.example/2
Title3=Sender 2
Type3=
Genre3=
TitleFormat3=%1 - %2
SplitSize3=
SplitMode3=3
Bitrate3=
Offset3=
Overlap3=10
Favorites3=2
Rating3=
BlackList3=

