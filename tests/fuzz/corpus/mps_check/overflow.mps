NAME          SMALL
ROWS
 N  COST
 L  LIM1
 G  LIM2
 E  MYEQN
 L  RNG
COLUMNS
    MARKER                 'MARKER'                 'INTORG'
    X1        COST         1.0   LIM1         1e400
    X1        LIM2         1e400
    MARKER                 'MARKER'                 'INTEND'
    X2        COST         2.0   LIM1         1e400
    X2        MYEQN       -1.0   RNG          1e400
    X3        COST        -1.0   MYEQN        1e400
RHS
    RHS       COST        -3.0
    RHS       LIM1         4.0   LIM2         1e400
    RHS       MYEQN        7.0   RNG          2.0
RANGES
    RNG       RNG          3.0
BOUNDS
 UP BND       X1           4.0
 LO BND       X2          -1e400
 UP BND       X2           1e400
 FR BND       X3
ENDATA
