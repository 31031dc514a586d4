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
 rhs e1 10
BOUNDS
 BV b x
 MI b y
ENDATA
