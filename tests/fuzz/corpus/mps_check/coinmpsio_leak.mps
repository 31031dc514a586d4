NAME free
OBJSENSE
    MAX
ROWS
 N obj
 E e1
COLUMNS
 x obj 3 e1 1
 y obj 2 e1 1
RHS
 rhs e1 1S
 BV b x
 y I
Mb ENDATA
