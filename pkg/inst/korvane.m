## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## -*- texinfo -*-
## @deftypefn  {} {@var{x} =} korvane (@var{ptype}, @var{c}, @var{a}, @var{b})
## @deftypefnx {} {@var{x} =} korvane (@var{ptype}, @var{c}, @var{a}, @var{b}, @var{ctype}, @var{lb}, @var{ub}, @var{rangevar}, @var{vartype})
## @deftypefnx {} {@var{x} =} korvane (@dots{}, @var{x0i}, @var{x0}, @var{verbose}, @var{save}, @var{options})
## @deftypefnx {} {[@var{x}, @var{objval}, @var{iter}, @var{status}, @var{slack}] =} korvane (@dots{})
## Solve the mixed-integer linear program
##
## @example
## @group
## min or max  C' * x
## subject to  A(i,:) * x  (=, <=, >=, or in a range)  B(i)   for each row i
##             LB <= x <= UB,  x(j) integer or binary where VARTYPE says so
## @end group
## @end example
##
## @noindent
## with COIN-OR CBC (presolve, cutting planes, heuristics, branch and bound).
## With n columns (variables) and m rows (constraints), the inputs are, in order:
##
## @table @var
## @item ptype
## Objective sense: 1 to minimise, -1 to maximise.  Exactly 1 or -1.
##
## @item c
## Objective coefficients, a real n-by-1 column of finite values.  Its length
## fixes n.
##
## @item a
## Constraint matrix, real m-by-n, dense or sparse, of finite values.  It must
## not be empty.
##
## @item b
## Right-hand sides, a real m-by-1 column.  @code{Inf} or @code{-Inf} leaves
## that side of the row open.
##
## @item ctype
## Row senses, a char m-by-1 @strong{column}, e.g. @code{['L'; 'L'; 'E']}
## or @code{"LLE".'}: @qcode{"E"} equal, @qcode{"L"} at most,
## @qcode{"G"} at least, @qcode{"R"} ranged (needs @var{rangevar}).
## Default: every row @qcode{"L"}.
##
## @item lb
## Lower bounds, a real n-by-1 column.  Default: @code{-Inf} for every column.
## Note that the default is not 0.
##
## @item ub
## Upper bounds, a real n-by-1 column.  Default: @code{Inf} for every column.
##
## @item rangevar
## Range values, a real m-by-1 column, needed as soon as some row is
## @qcode{"R"}: a ranged row i with r = @var{rangevar}(i) covers
## [@var{b}(i), @var{b}(i) + r] when r >= 0 and [@var{b}(i) + r, @var{b}(i)]
## when r < 0.  Default: 0 for every row.
##
## @item vartype
## Column types, a char n-by-1 column: @qcode{"C"} continuous, @qcode{"B"}
## binary, @qcode{"I"} integer.  Default: every column @qcode{"C"}, with the
## warning "Omitting VARTYPE you are assuming all variables are continuous".
##
## @item x0i
## A start solution, possibly partial: the 1-based numbers of the columns that
## get a start value, a real k-by-1 column with k <= n.  Default: no start.
##
## @item x0
## The start values of the columns named in @var{x0i}, k-by-1.  With
## @var{x0i} but no @var{x0} there is a warning and no start.
##
## @item verbose
## A scalar; nonzero prints the model in algebraic form, the solver's log and
## the results on the Octave console.  Default: 0 (nothing is printed).
##
## @item save
## A scalar; nonzero writes the model to the file @file{out_milp.mps} in the
## current folder before solving.  Default: 0.  When the file cannot be
## written (a read-only folder, a full disk) the solve goes on and the
## warning @code{korvane:modelFile} names the file and the reason; no partial
## file is left under that name (an older one stays as it was).  The same
## holds for @file{out.mps}, written when the optimisation fails.
##
## @item options
## Solver parameters, a struct with the fields @code{int} and
## @code{double}, each a matrix of two columns: parameter number and value,
## one row per parameter.  Either field may be missing.  Default: none.
## @end table
##
## Any optional input given as @code{[]} takes its default.  Numbers that stand
## for integers (@var{x0i}, parameter numbers, integer parameter values) are
## truncated toward zero.
##
## No input may hold @code{NaN}, and @var{c} and @var{a} may not hold
## @code{Inf} or @code{-Inf} either: the first such entry, in argument order,
## ends the call with an error that names it and its position, such as
## "A(3,2) is NaN." or "C(2) is -Inf." (a sparse @var{a} is checked in the
## entries it stores).  Infinite entries of @var{b}, @var{lb}, @var{ub} and
## @var{rangevar} are allowed: they leave a row or a column open on that side.
## A @code{NaN} in @var{x0i} is "X0I contains an index out of bounds.".
##
## The outputs:
##
## @table @var
## @item x
## The solution, n-by-1.
## @item objval
## The objective value, in the problem's own sense.
## @item iter
## The total simplex iterations of the run, those of the root LP relaxation
## included.
## @item status
## The solver's status code (below).
## @item slack
## Row slacks, m-by-1: @code{b(i) - a(i,:)*x} for E, L and G rows; for an R
## row the value of the range variable, @code{a(i,:)*x - b(i)}.
## @end table
##
## @strong{Status codes.}  @var{x}, @var{objval}, @var{iter} and @var{slack}
## are filled only for status 101 and 102; for every other status they stay 0
## and korvane returns normally, so @strong{always look at @var{status}}.
##
## @multitable @columnfractions 0.12 0.88
## @item 101 @tab optimal: the point passed its check (below) and the search's
## bound meets its objective value (for an objective that takes integer values
## only: within one unit)
## @item 102 @tab optimal within the gap tolerance: the point passed its check
## and a nonzero gap within the absolute (parameter 2008) or relative (2009)
## gap tolerance is left
## @item 103 @tab infeasible (also when bounds cross, or an integer column has no
## integer between its bounds)
## @item 104 @tab integer-solution limit reached (parameter 2015)
## @item 105/106 @tab node limit reached (parameter 2017), with/without a
## feasible point
## @item 107/108 @tab time limit reached (parameter 1039), with/without a
## feasible point (a point the search's bound proves optimal is 101/102 all
## the same)
## @item 109/110 @tab error termination, with/without a feasible point; 109
## also when the search's bound does not prove the best point optimal, 110
## when no point the solver gave passed its check, or when the solver found
## no point under an iteration limit (parameter 1020) and the LP relaxation
## is feasible, or when CBC ended the search on its clock without a time limit
## (it does so on abandoning an LP)
## @item 113/114 @tab stopped by Ctrl-C, with/without a feasible point found
## @item 118 @tab unbounded, also when a feasible point is known and the LP
## relaxation is unbounded
## @item 119 @tab infeasible or unbounded, also when the solver called the
## model infeasible and its LP relaxation is unbounded
## @end multitable
##
## @strong{Checked answers.}  Every point the solver returns is checked
## against the model as given: each column within its bounds, each row within
## the feasibility tolerance (parameter 1016, relative to the magnitudes of the
## row's terms and bounds), each integer column within the integrality
## tolerance (2010).  CBC's preprocessing gets some models wrong (it fixes a
## column wrongly, giving a worse optimum or a point that breaks a row).  So a
## second run with the preprocessing switched the other way (off, or on when
## parameter 1030 is 0) and CBC's probing cuts off (they cut off the optimum of
## some small models either way) gives a second opinion: always when the first run took
## under 0.1 s (then within three times its time, at least 0.05 s), and on
## longer solves when the first run crashed, its point failed its check, its
## bound does not prove its optimum, the preprocessing fixed every column or
## called the model infeasible on its own, or CBC reported the time limit well
## before it ran out with at least as much time left as the first run took (the
## second run then gets the time left).  The better checked point is
## reported (on a tie, the one proven optimal rather than one a limit stopped
## at, then the first run's).  When no
## point passes its check, the status is 110; when the best point is still not
## proven optimal, 109.
## An infeasible verdict is checked against the LP relaxation, solved again by
## the primal simplex without presolve: when that is unbounded, the status is
## 119.  An infeasible verdict reached at a feasibility, optimality or
## integrality tolerance (1016, 1014, 2010) looser than the default stands only
## when a run at the default tolerances agrees; otherwise that run's answer is
## reported.  An LP point far out (a value or objective beyond 1e10), or found
## at a loosened optimality tolerance, is checked the same way against the
## relaxation, and is status 118 when it is unbounded.
## Ranged rows reach CBC as two one-sided rows, and CBC's probing and
## two-step MIR cuts are off when the model has ranged rows or rows equal up
## to a factor (they cut off optima there); slacks and saved files keep the
## rows as given.
##
## @strong{Ctrl-C@.}  Ctrl-C stops a running solve within a fraction of a
## second: korvane ends the solver's process (the next solve starts another),
## sets @var{status} to 113 (a feasible point had been found) or 114 (none),
## leaves the other outputs at 0, releases all it holds and returns.  Octave
## then raises its interrupt, as after any built-in function: a script stops
## and the prompt comes back, with the outputs assigned (@var{x} all zeros,
## @var{status} 113 or 114).  The next call works as usual.
##
## @strong{Solver faults.}  CBC runs in a process of its own, started by the
## first solve and kept for the session; each solve sends it the model, so no
## solve forks Octave.  A crash, abort or failed assertion inside CBC or its LP
## solver CLP ends that process, never Octave.  korvane then prints "CBC
## failed: @var{how it ended}: @var{the library's last words}" (such as the
## assertion's text; also when it was the second opinion that crashed), and
## the next run starts a new process.  When the first run crashed, the second
## decides; when that fails as well, the failure lines follow ("Error code in
## MILP: 3950" and the rest, with the model saved to @file{out.mps}) and the
## call ends with "There were errors." (@code{korvane:solverFailed}).  The
## solver's process holds none of Octave's other files open and writes no core
## file.
##
## @strong{Scaling.}  Rows and an objective whose largest magnitude lies
## outside [2^-30, 2^30] are scaled by exact powers of two before CBC sees
## them; the outputs are computed from the model as given.  An objective whose
## nonzero costs span more than 1e12 is refused, as no double-precision solver
## can weigh them together: korvane prints, for costs 4 and 1e16, "The
## objective's nonzero costs span 4 to 1e+16, more than 1e+12 apart; the solver
## cannot weigh them in double precision.@: Rescale the objective.@:" and "Failed
## to copy problem data.", and the call ends with "There were errors.".
##
## @strong{Identical columns}, of one type with the same cost and the same
## entries, are merged into one before CBC sees the model (its log counts the
## merged columns), and the merged value is split back over them, each within
## its bounds, in column order: CLP's presolve and CBC's preprocessing take
## time in the square of their number.
##
## @strong{Parameters} (@var{options}; "int" rows go in @code{options.int},
## "double" rows in @code{options.double}):
##
## @multitable @columnfractions 0.08 0.09 0.24 0.14 0.45
## @headitem number @tab type @tab range @tab default @tab meaning
## @item 1035 @tab int @tab 0 to 1 @tab 0 @tab screen indicator: the solver's
## log on the console; VERBOSE sets 1
## @item 1039 @tab double @tab 0 to 1e75 @tab 1e75 @tab time limit in seconds,
## wall clock, over both runs of a solve; 1e75: none
## @item 1067 @tab int @tab 0 to 2147483647 @tab 0 @tab threads: 0 automatic,
## serial for an LP and for a model under 20000 nonzeros with a third or more
## of its columns integer, else the processors this process may use (its
## affinity mask), at most 8; N > 1 runs N, at most the usable processors and
## 99; 1 runs serial
## @item 2009 @tab double @tab 0 to 1 @tab 1e-4 @tab relative MIP gap
## @item 2008 @tab double @tab 0 to 1e75 @tab 1e-6 @tab absolute MIP gap
## @item 2017 @tab int @tab 0 to 2147483647 @tab 2100000000 @tab node limit;
## 2100000000: none
## @item 2015 @tab int @tab 1 to 2147483647 @tab 2100000000 @tab
## integer-solution limit; 2100000000: none
## @item 2010 @tab double @tab 0 to 0.5 @tab 1e-5 @tab integrality tolerance;
## runs at most 1e-4; when 2010, 1016 and 1014 are all at their defaults, the
## three run as 1e-7
## @item 1016 @tab double @tab 1e-9 to 0.1 @tab 1e-6 @tab feasibility
## tolerance; runs at most 1e-5; at the defaults as 2010
## @item 1014 @tab double @tab 1e-9 to 0.1 @tab 1e-6 @tab optimality tolerance;
## runs at most 1e-3; at the defaults as 2010
## @item 2006 @tab double @tab -1e75 to 1e75 @tab -1e75 @tab lower cutoff, used
## when maximising; -1e20 and below: none, 1e20 and above run as 1e20
## @item 2007 @tab double @tab -1e75 to 1e75 @tab 1e75 @tab upper cutoff, used
## when minimising; 1e20 and above: none, -1e20 and below run as -1e20
## @item 1124 @tab int @tab 0 to 2147483647 @tab 0 @tab random seed; 0: the
## solver's own
## @item 2012 @tab int @tab 0 to 5 @tab 2 @tab MIP display level, with the log
## on
## @item 1030 @tab int @tab 0 to 1 @tab 1 @tab presolve and preprocessing
## on/off
## @item 2058 @tab int @tab 0 to 4 @tab 0 @tab MIP emphasis; accepted and read
## back, does not change the solve
## @item 1020 @tab int @tab 0 to 2147483647 @tab 2100000000 @tab simplex
## iteration limit; 2100000000: none
## @item 2027 @tab double @tab 0 to 1e75 @tab 1e75 @tab tree memory limit, MB;
## accepted and read back, does not change the solve
## @item 1065 @tab double @tab 0 to 1e75 @tab 128 @tab working memory, MB;
## accepted and read back, does not change the solve
## @end multitable
##
## @noindent
## More than one thread runs CBC's repeatable parallel search: the same
## model, parameters and thread count give the same answer and the same
## iteration count on every run.  That search waits for its slowest thread
## at every synchronisation, which on a small model of mostly integer
## columns costs more than the threads give (on MIPLIB models at 4 threads
## bell5 did not finish in 60 s, mas76 and stein45 took twice as long as
## serially), while large models and those with few integer columns among
## many continuous ones gain (air04, air05, mod011, qiu, pp08a): so the
## automatic default runs serial on the first and threads on the rest.  Past
## eight threads that search gained nothing on the MIPLIB models, and a
## machine is often shared; set 1067 to 1 for one thread, or to N for N
## threads on any model.  The rest is CBC's own
## defaults for cuts, heuristics, preprocessing and branching: on the MIPLIB
## models neither cut generators at every node (two-step MIR, flow cover,
## MIR), nor the proximity and DINS heuristics, nor stronger branching (20
## candidates, trusted after 20) was faster in the same runs; nor were cuts at
## the root only, zero-half or Lagrangean Gomory cuts, other preprocessing,
## the hybrid node order, RENS, or switching off the feasibility pump or all
## heuristics.  Strong branching on 10 candidates with only the pump and RINS among
## the heuristics solved more models with 1 and 2 threads, but its effect
## swung with the thread count (bell5: 1.4 s with CBC's defaults at 8
## threads, 44 s with it), so it is not the default.  The
## tolerances are capped because looser ones made CBC give wrong answers on
## MIPLIB models; the read-back (with @var{verbose} on) shows the
## value in force.  When the integrality, feasibility and optimality
## tolerances are all at their defaults, they reach CBC as its own 1e-7: a
## point found so meets the defaults too, and CBC's search solved more MIPLIB
## models (misc07 in 43 s, not in 60 s at 1e-5, 1e-6 and 1e-6; the shifted
## geometric mean over 42 models 2% lower).  With one set apart from its
## default all three run as set (CBC's 1e-7 beside a loosened integrality
## tolerance gave a wrong optimum on enigma).
##
## @strong{The time limit} (1039) is wall-clock time from the call into the
## solver layer, over every run of a solve; no run starts once it has passed.
## CBC stops at the limit at its next event (its own clock only counts between
## nodes), and the LP relaxation solved for the iteration count gets only what
## is left.  A run still going max(0.6 s, 1.5% of the limit) after the limit,
## held in one long LP, is ended: the call returns 107 with the best point CBC
## had found, checked (the columns CBC's preprocessing dropped solved for with
## its integer columns fixed), or 108 when it had none or that point could not
## be completed in time.  When the limit has passed before a second run could
## settle a doubt about the first, the first run's checked point stands, else
## the status is 108 (a verdict not confirmed within the limit proves nothing).
## So a call returns within the limit plus max(1 s, 2% of the limit); the
## intake and packing before the solver layer and the outputs after it come
## on top (a few tenths of a second at 10^6 nonzeros).
## An unknown
## parameter number, a parameter of the other type or a value out of range
## prints "Failed to set int parameter(s)" (or "double") and the reason, such
## as "CPLEX Error@ @ 1015: Parameter value too big.@: 2012 (MIP display level)
## takes 0 to 5, not 9.", and ends the call with "There were errors.".
##
## @strong{Where the text goes.}  With @var{verbose} on, the model listing, the
## parameter read-back lines, CBC's log (streamed back from its process line by
## line, as CBC writes it; a second run's log follows a line that says why it
## runs) and the result lines (rows and columns numbered from 0 there) reach
## the Octave console, so @code{evalc} captures them.  With it off, nothing is
## printed but the solver layer's own notes: "CBC failed: ..." when a run
## crashed, the line saying that no point passed its check (status 110), and a
## failure's message before the error "There were errors.".
##
## @strong{Errors and warnings.}  Every error and warning carries an
## identifier, so that @code{err.identifier} tells the cases apart in a
## @code{try}/@code{catch} and @code{warning ("off", @var{id})} silences a
## warning.  The host shows an error's text after "korvane: "; a warning's
## text stands as written.
##
## @multitable @columnfractions 0.33 0.67
## @headitem identifier @tab raised when
## @item @code{korvane:nargin} @tab fewer than 4 inputs
## @item @code{korvane:nargout} @tab more than 5 outputs
## @item @code{korvane:PTYPE} @tab @var{ptype} is not exactly 1 or -1
## @item @code{korvane:C} @tab @var{c} is not a real column, or holds
## @code{NaN} or an infinite entry
## @item @code{korvane:A} @tab @var{a} is empty, not real m-by-n, not a
## well-formed sparse matrix, or holds @code{NaN} or an infinite entry
## @item @code{korvane:B} @tab @var{b} is not a real m-by-1 column, or holds
## @code{NaN}
## @item @code{korvane:CTYPE} @tab @var{ctype} is not a char m-by-1 column of
## E, L, G and R
## @item @code{korvane:LB}, @code{korvane:UB} @tab the bound is not a real
## n-by-1 column, or holds @code{NaN}
## @item @code{korvane:RANGEVAR} @tab @var{rangevar} is missing while some row
## is "R", is not a real m-by-1 column, or holds @code{NaN}
## @item @code{korvane:VARTYPE} @tab @var{vartype} is not a char n-by-1 column
## of C, B and I
## @item @code{korvane:X0I} @tab @var{x0i} is not a real column of at most n
## entries, or an entry is not a column number 1 to n
## @item @code{korvane:X0} @tab @var{x0} does not have one value per entry of
## @var{x0i}, or holds @code{NaN}
## @item @code{korvane:VERBOSE}, @code{korvane:SAVE} @tab the flag is not a
## real scalar
## @item @code{korvane:OPTIONS} @tab a field of @var{options} is not a real
## matrix of two columns
## @item @code{korvane:outOfMemory} @tab no memory to pack @var{a}
## @item @code{korvane:solverFailed} @tab "There were errors.": a solver call
## failed (an unknown parameter, a value out of range, data the solver
## refuses, both solver runs crashed); its message is printed first
## @item @code{korvane:noVartype} @tab warning: @var{vartype} is omitted, every
## column is continuous
## @item @code{korvane:noX0} @tab warning: @var{x0i} without @var{x0}, no start
## is used
## @item @code{korvane:extraArgs} @tab warning: more than 14 inputs; the rest
## are ignored
## @item @code{korvane:modelFile} @tab warning: @file{out_milp.mps} or
## @file{out.mps} could not be written, with the reason
## @end multitable
##
## @example
## @group
## warning ("off", "korvane:noVartype");   # LPs without VARTYPE, quietly
## try
##   x = korvane (1, c, a, b);
## catch err
##   if (strcmp (err.identifier, "korvane:A"))
##     ## ...
##   endif
## end_try_catch
## @end group
## @end example
##
## @strong{Example.}  Maximise 5 x1 + 4 x2 over integers with 6 x1 + 4 x2 <= 24
## and x1 + 2 x2 <= 6, x >= 0:
##
## @example
## @group
## [x, f, iter, status] = korvane (-1, [5; 4], [6 4; 1 2], [24; 6], ...
##                                 "LL"', [0; 0], [], [], "II"')
##   @result{} x = [4; 0], f = 20, status = 101
## @end group
## @end example
##
## @code{demo korvane} runs more examples.
##
## @seealso{readmps, talvisk}
## @end deftypefn

function varargout = korvane (varargin)
  error ("korvane: the compiled plug-in korvane.mex is missing; rebuild the package (pkg install) or add the build's mex folder to the path");
endfunction

%!demo
%! ## A production plan: two products share a machine (24 hours) and labour
%! ## (6 hours); each unit earns 5 and 4.  Whole units only (VARTYPE "I"):
%! profit = [5; 4];
%! hours = [6 4; 1 2];
%! available = [24; 6];
%! [x, f, ~, status] = korvane (-1, profit, hours, available, "LL"', [0; 0], ...
%!                              [], [], "II"');
%! printf ("status %d: make %g and %g units, profit %g\n", status, x, f);
%! ## Divisible products (VARTYPE "C") earn more:
%! [x, f] = korvane (-1, profit, hours, available, "LL"', [0; 0], [], [], "CC"');
%! printf ("divisible: make %g and %g units, profit %g\n", x, f);

%!demo
%! ## A feed blend at least cost: protein within [8, 12] (a ranged row, "R",
%! ## from B = 8 over RANGEVAR = 4) and fibre at least 6 ("G").
%! cost = [3; 2];
%! content = [2 1; 1 2];
%! [x, f, ~, status, slack] = korvane (1, cost, content, [8; 6], "RG"', ...
%!                                     [0; 0], [], [4; 0], "CC"');
%! printf ("status %d: %.3f and %.3f units, cost %.3f\n", status, x, f);
%! ## The slack of an R row is A(i,:)*x - B(i), of the other rows B(i) - A(i,:)*x.
%! printf ("slacks: protein %.3f above 8, fibre %.3f\n", slack);

%!demo
%! ## Outcomes other than an optimum are a status, not an error: look at it.
%! [x, f, ~, status] = korvane (1, 1, [1; 1], [2; 1], "GL"', 0, [], [], "C");
%! printf ("x >= 2 and x <= 1: status %d (infeasible), x = %g\n", status, x);
%! ## Faults in the arguments are errors with an identifier ...
%! try
%!   korvane (1, [1; 1], [1 NaN], 1);
%! catch err
%!   printf ("%s  (identifier %s)\n", err.message, err.identifier);
%! end_try_catch
%! ## ... and a warning can be switched off by its identifier.
%! warning ("off", "korvane:noVartype", "local");
%! x = korvane (1, [1; 1], [1 1], 1, "G", [0; 0])

## A small integer program with one optimum, solved in both senses of "given".
%!test
%! [x, f, iter, status, slack] = korvane (-1, [5; 4], [6 4; 1 2], [24; 6], ...
%!                                        "LL"', [0; 0], [], [], "II"');
%! assert (any (status == [101 102]));
%! assert (x, [4; 0], 1e-6);
%! assert (f, 20, 1e-6);
%! assert (slack, [0; 2], 1e-6);
%! assert (iter >= 0);

## Its relaxation, with A sparse and the other outputs not asked for.
%!test
%! x = korvane (-1, [5; 4], sparse ([6 4; 1 2]), [24; 6], "LL"', [0; 0], ...
%!              [], [], "CC"');
%! assert (x, [3; 1.5], 1e-6);

## Row senses E and G, and both directions of a ranged row.
%!test
%! [x, f, ~, status, slack] = korvane (1, [1; 1], [1 1; 1 -1], [4; 1], "EG"', ...
%!                                     [0; 0], [10; 10], [], "CC"');
%! assert (status, 101);
%! assert (f, 4, 1e-9);
%! assert (x(1) - x(2) >= 1 - 1e-9);
%! assert (slack(1), 0, 1e-9);
%!test
%! for r = [2 -2]
%!   [x, ~, ~, status, slack] = korvane (-1, 1, 1, 1, "R", 0, 10, r, "C");
%!   assert (status, 101);
%!   assert (x, max (1, 1 + r), 1e-9);
%!   assert (slack, x - 1, 1e-9);
%! endfor

## Outcomes other than an optimum come back as a status, with zeros elsewhere.
%!test
%! [x, f, iter, status, slack] = korvane (1, 1, [1; 1], [2; 1], "GL"', 0, [], ...
%!                                        [], "C");
%! assert (status, 103);
%! assert ([x; f; iter; slack], zeros (5, 1));
%!test
%! [~, ~, ~, status] = korvane (1, -1, 1, 0, "G", 0, [], [], "C");
%! assert (status, 118);

## Answers checked and made again: CLP aborts on the first model without
## preprocessing (its process ends, a run with preprocessing solves it), CBC's
## preprocessing fixes a binary column of the second wrongly, and the cost of
## 1e16 in the third is scaled for CBC and reported in the model's units.
%!test
%! cases = {
%!   {[4; 3], [0 -1; 1 3], [-3; 1], "GL"', [-2; 0], [Inf; 1], [], "CB"', [], [], ...
%!    0, 0, struct("int", [1030 0])},                                  [1; 0],    4
%!   {[4; 4; 3], [2 -1 -3], 0.866621799958343, "G", [-1; -1.5; -2], [7; 3; 3], ...
%!    [], "ICB"'},                                                     [7; 3; 1], 43
%!   {[1e16; 0], [6 4; 1 2], [24; 6], "LL"', [0; 0], [10; 10], [], "CC"'}, [4; 0], 4e16};
%! for i = 1:rows (cases)
%!   evalc ("[x, f, ~, status] = korvane (-1, cases{i, 1}{:});");
%!   assert (status, 101);
%!   assert (x, cases{i, 2}, 1e-9);
%!   assert (f, cases{i, 3}, 1e-12 * cases{i, 3});
%! endfor

## Costs that no double-precision solver can weigh together are refused.
%!test
%! args = {-1, [1e16; 4], [6 4; 1 2], [24; 6], "LL"', [0; 0], [10; 10], [], "CC"'};
%! id = "";
%! text = evalc ("try; korvane (args{:}); catch err; id = err.identifier; end_try_catch");
%! assert (id, "korvane:solverFailed");
%! assert (! isempty (strfind (text, "costs span 4 to 1e+16, more than 1e+12 apart")));

## A start solution and solver parameters are taken.
%!test
%! opts = struct ("int", [2017 1000; 2015 100], "double", [2009 1e-6; 2008 0]);
%! [x, f, ~, status] = korvane (-1, [5; 4], [6 4; 1 2], [24; 6], "LL"', ...
%!                              [0; 0], [], [], "II"', [1; 2], [3; 1], 0, 0, opts);
%! assert (status, 101);
%! assert (f, 20, 1e-6);

## VERBOSE shows the solve on the console; without it nothing is printed.
%!test
%! args = {-1, [5; 4], [6 4; 1 2], [24; 6], "LL"', [0; 0], [], [], "II"', [], []};
%! quiet = evalc ("korvane (args{:}, 0);");
%! assert (quiet, "");
%! loud = evalc ("korvane (args{:}, 1);");
%! assert (! isempty (strfind (loud, "Solution status = 101")));
%! assert (! isempty (strfind (loud, "Column 0:  Value =   4.000000")));

## SAVE writes the model before solving, in the current folder.
%!test
%! here = pwd ();
%! work = tempname ();
%! mkdir (work);
%! unwind_protect
%!   cd (work);
%!   korvane (1, [1; 1], [1 1], 1, "G", [0; 0], [], [], "CC"', [], [], 0, 1);
%!   assert (exist (fullfile (work, "out_milp.mps"), "file"), 2);
%! unwind_protect_cleanup
%!   cd (here);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (work, "s");
%! end_unwind_protect

## An unknown parameter number fails the call (after the solver layer's message).
%!error <There were errors.> evalc ("korvane (1, 1, 1, 1, 'L', 0, 1, [], 'C', [], [], 0, 0, struct ('int', [9999 1]))");

## Argument faults, one per rule, in argument order.
%!error <at least 4 input arguments required> korvane (1, 1, 1)
%!error <Too many output arguments.> [a, b, c, d, e, f] = korvane (1, 1, 1, 1);
%!error <PTYPE must be either 1 or -1.> korvane (2, 1, 1, 1)
%!error <PTYPE must be either 1 or -1.> korvane (1.0000001, 1, 1, 1)
%!error <C must be a real valued column vector.> korvane (1, [1 1 1], 1, 1)
%!error <CPLEX requires non-empty constraints!> evalc ("korvane (1, 1, [], 1)")
%!error <A must be a real valued 3 by 5 matrix.> korvane (1, ones (5, 1), ones (3, 4), ones (3, 1))
%!error <B must be a real valued 2 by 1 column vector.> korvane (1, 1, [1; 1], 1)
%!error <CTYPE must be a char valued 2 by 1 column vector.> korvane (1, 1, [1; 1], [1; 1], "LL")
%!error <CTYPE must contain only E,L,G,R> korvane (1, 1, 1, 1, "l")
%!error <LB must be a real valued 1 by 1 column vector.> korvane (1, 1, 1, 1, "L", [0; 0])
%!error <UB must be a real valued 1 by 1 column vector.> korvane (1, 1, 1, 1, "L", 0, "x")
%!error <you must specify RANGEVAR.> korvane (1, 1, 1, 1, "R", 0, 1)
%!error <RANGEVAR must be a real valued 1 by 1 column vector.> korvane (1, 1, 1, 1, "R", 0, 1, [1 1])
%!error <VARTYPE must be a char valued 1 by 1 column vector.> korvane (1, 1, 1, 1, "L", 0, 1, [], 7)
%!error <VARTYPE must contain only C,B,I> korvane (1, 1, 1, 1, "L", 0, 1, [], "c")
%!error <X0I must be a real valued column vector.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [1; 1])
%!error <X0I contains an index out of bounds.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", 2, 0)
%!error <X0 must be a real valued 0 by 1 column vector.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], 1)
%!error <VERBOSE must be a real valued scalar.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], [1 1])
%!error <SAVE must be a real valued scalar.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, [1 1])
%!error <OPTIONS.int must be a matrix of size nintpar x 2.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, 0, struct ("int", [1 2 3]))
%!error <OPTIONS.double must be a matrix of size ndoublepar x 2.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, 0, struct ("double", [1 2 3]))
%!error <C\(2\) is -Inf.> korvane (1, [1; -Inf], [1 1], 1)
%!error <A\(1,2\) is NaN.> korvane (1, [1; 1], sparse ([1 NaN]), 1)
%!error <UB\(1\) is NaN.> korvane (1, 1, 1, Inf, "L", -Inf, NaN)

## Notes that do not stop the call.
%!warning <Omitting VARTYPE you are assuming all variables are continuous> korvane (1, 1, 1, 1, "L", 0, 1);
%!warning <X0I were specified but X0 is not specified.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", 1);
%!warning <Extra parameters ignored.> korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, 0, [], 0);

## Identifiers tell the faults apart, and switch a warning off.
%!test
%! calls = {
%!   "korvane:nargin",       {1, 1, 1}
%!   "korvane:nargout",      {}
%!   "korvane:PTYPE",        {2, 1, 1, 1}
%!   "korvane:C",            {1, Inf, 1, 1}
%!   "korvane:A",            {1, 1, NaN, 1}
%!   "korvane:RANGEVAR",     {1, 1, 1, 1, "R", 0, 1}
%!   "korvane:X0I",          {1, 1, 1, 1, "L", 0, 1, [], "C", 2, 0}
%!   "korvane:solverFailed", {1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, 0, ...
%!                            struct("int", [9999 1])}};
%! for i = 1:rows (calls)
%!   id = "";
%!   try
%!     if (isempty (calls{i, 2}))
%!       [a, b, c, d, e, f] = korvane (1, 1, 1, 1);
%!     else
%!       evalc ("korvane (calls{i, 2}{:});");
%!     endif
%!   catch err
%!     id = err.identifier;
%!   end_try_catch
%!   assert (id, calls{i, 1});
%! endfor
%!warning id=korvane:noVartype korvane (1, 1, 1, 1, "L", 0, 1);
%!warning id=korvane:noX0 korvane (1, 1, 1, 1, "L", 0, 1, [], "C", 1);
%!warning id=korvane:extraArgs korvane (1, 1, 1, 1, "L", 0, 1, [], "C", [], [], 0, 0, [], 0);
%!test
%! warning ("off", "korvane:noVartype", "local");
%! lastwarn ("");
%! korvane (1, 1, 1, 1, "L", 0, 1);
%! assert (lastwarn (), "");
