ROWS
 N  COST
 L  R1
COLUMNS
    X1        COST         1.0   R1           1.0
RHS
    RHS       R1           4.0
ENDATA
