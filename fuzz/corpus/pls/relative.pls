File1=.\missing\a.mp3
File2=..\..\..\c.m4a
file3=b.wma
File4=
