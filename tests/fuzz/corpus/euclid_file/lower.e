2 e comment
100 100 extra
0 0
