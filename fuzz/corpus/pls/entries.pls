[playlist]
File1=..\MUSIC\a.mp3
Title1=A
File2=b.wma
File3=/Storage Card/MUSIC/c.m4a
NumberOfEntries=3
Version=2
