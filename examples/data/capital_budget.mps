* Capital budgeting: choose projects for two years under budgets and staff limits.
* Six projects (binary), up to three new hires (integer); maximise the net present value.
* LEAD is ranged (one or two of the first three projects); TRAIN is an E row with a
* negative range, so it holds between 1 and 2.
NAME          CAPBUDGET
OBJSENSE
    MAX
ROWS
 N  NPV
 L  YEAR1
 L  YEAR2
 E  ONEOF
 L  STAFF
 G  LEAD
 E  TRAIN
COLUMNS
    MARKER                 'MARKER'                 'INTORG'
    P1        NPV                 12   YEAR1                5
    P1        YEAR2                3   STAFF                2
    P1        LEAD                 1
    P2        NPV                  9   YEAR1                4
    P2        YEAR2                5   STAFF                1
    P2        LEAD                 1   TRAIN                1
    P3        NPV                 15   YEAR1                7
    P3        YEAR2                4   STAFF                3
    P3        LEAD                 1
    P4        NPV                  7   YEAR1                3
    P4        YEAR2                2   STAFF                1
    P4        TRAIN                1
    P5        NPV                 10   YEAR1                6
    P5        YEAR2                1   STAFF                2
    P5        ONEOF                1
    P6        NPV                  8   YEAR1                2
    P6        YEAR2                6   STAFF                2
    P6        ONEOF                1
    HIRE      NPV                 -4   STAFF               -1
    HIRE      TRAIN                1
    MARKER                 'MARKER'                 'INTEND'
RHS
    RHS       YEAR1               15   YEAR2               12
    RHS       ONEOF                1   STAFF                5
    RHS       LEAD                 1   TRAIN                2
RANGES
    RNG       LEAD                 1   TRAIN               -1
BOUNDS
 UP BND       P1                   1
 UP BND       P2                   1
 UP BND       P3                   1
 UP BND       P4                   1
 UP BND       P5                   1
 UP BND       P6                   1
 UP BND       HIRE                 3
ENDATA
