## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## -*- texinfo -*-
## @deftypefn  {} {@var{x} =} intlinprog (@var{f}, @var{intcon}, @var{A}, @var{b})
## @deftypefnx {} {@var{x} =} intlinprog (@var{f}, @var{intcon}, @var{A}, @var{b}, @var{Aeq}, @var{beq}, @var{lb}, @var{ub}, @var{x0}, @var{options})
## @deftypefnx {} {@var{x} =} intlinprog (@var{problem})
## @deftypefnx {} {[@var{x}, @var{fval}, @var{exitflag}, @var{output}] =} intlinprog (@dots{})
## Solve the mixed-integer linear program
##
## @example
## @group
## minimise    f' * x
## subject to  A * x <= b,  Aeq * x = beq,  lb <= x <= ub,
##             x(intcon) integer
## @end group
## @end example
##
## @noindent
## with COIN-OR CBC, the engine behind @code{korvane}, in the calling form of
## MATLAB's @code{intlinprog}.  Every argument after @var{intcon} may be
## @code{[]} (none, or the default); trailing ones may be left out.  Vectors may
## be rows or columns; matrices dense, sparse or logical.
##
## @table @var
## @item f
## Objective coefficients, n finite values; n is the number of variables.
## (When @var{f} is @code{[]}, n comes from the first of @var{A}, @var{Aeq},
## @var{lb}, @var{ub} given, and any feasible point is sought.)
##
## @item intcon
## The variables that take integer values, numbers from 1 to n (in any order;
## repeats count once).  @code{[]} solves a linear program.
##
## @item A, b
## Inequality rows @code{A * x <= b}: A is m-by-n with finite entries, b has m
## values (@code{Inf} leaves a row open).
##
## @item Aeq, beq
## Equality rows @code{Aeq * x = beq}, finite values.
##
## @item lb, ub
## Bounds, n values each; default @code{-Inf} and @code{Inf} (not 0).
##
## @item x0
## A start point for the search: n values, @code{NaN} where there is none.  A
## start that is not feasible is ignored by the solver.
##
## @item options
## The value of @code{optimoptions ("intlinprog", @dots{})} (see
## @code{help IntlinprogOptions}; the package provides @code{optimoptions} when
## it is loaded into an Octave that has none of its own, and leaves an Octave's
## own in place), a struct (@code{struct ("MaxTime", 10)}) or an @code{optimset}
## struct with these fields; an empty field keeps the default:
##
## @table @code
## @item MaxTime
## Seconds of wall-clock time, default 7200; the call returns within it plus
## max(1 s, 2%) with the best point found (see @code{help korvane}, parameter
## 1039).
## @item MaxNodes
## Branch-and-bound nodes, default 1e7.
## @item MaxFeasiblePoints
## Stop after this many integer-feasible points, default @code{Inf}.
## @item RelativeGapTolerance
## Stop when (U - L) / (|U| + 1) is at most this, U the best point's objective
## and L the best bound; default 1e-4.
## @item AbsoluteGapTolerance
## Stop when U - L is at most this; default 1e-6.
## @item IntegerTolerance
## How far from an integer x(intcon) may be, 1e-10 to 1e-3, default 1e-5.  The
## solver runs at most at 1e-4.
## @item ConstraintTolerance
## Feasibility tolerance of the rows and bounds, 1e-9 to 1e-3; default 1e-6.
## The solver runs at most at 1e-5.
## @item ObjectiveCutOff
## Only points with an objective below this are sought; default @code{Inf}.
## @item Display
## @qcode{"off"} (or @qcode{"none"}): print nothing; @qcode{"final"}: the
## outcome; @qcode{"iter"} (default): also a progress line about once a second
## with nodes, incumbent, best bound, gap and time.
## @item Threads
## Threads of CBC's parallel search; default the engine's own.
## @end table
##
## The older names @code{MaxNumFeasPoints}, @code{TolGapRel}, @code{TolGapAbs},
## @code{TolInteger} and @code{TolCon} are taken as well.  An unknown name is
## an error; MATLAB's options for the search's inner choices
## (@code{CutGeneration}, @code{Heuristics}, @code{BranchRule} and so on) are
## errors too, as CBC makes those choices itself.
##
## @item problem
## A struct with the fields @code{f}, @code{intcon}, @code{Aineq},
## @code{bineq}, @code{Aeq}, @code{beq}, @code{lb}, @code{ub}, @code{x0},
## @code{options} (any may be missing) and @code{solver} (ignored).
## @end table
##
## The call @code{intlinprog (f, intcon, A, b, Aeq, beq, lb, ub, options)}
## (options ninth) is taken too.
##
## Outputs:
##
## @table @var
## @item x
## The best point found, n-by-1, with x(intcon) rounded to integers; @code{[]}
## when there is none.  Every point returned has been checked against the
## model as given.
##
## @item fval
## @code{f' * x}; @code{[]} without a point.
##
## @item exitflag
## @table @asis
## @item 1
## Optimal within the gap tolerances.
## @item 2
## Stopped early (@code{MaxTime}, @code{MaxNodes}, @code{MaxFeasiblePoints},
## Ctrl-C, or no proof of optimality) with a feasible point in @var{x}.
## @item 0
## Stopped early without a feasible point.
## @item -2
## No feasible point exists.
## @item -3
## Unbounded, or the LP relaxation is unbounded and no point was found.
## @item -9
## The solver lost feasibility: none of its points passed the check.
## @end table
##
## @item output
## A struct: @code{relativegap} (in percent, 100 (U - L) / (|U| + 1)),
## @code{absolutegap} (U - L; both @code{[]} for a linear program or without a
## search, @code{Inf} without a point), @code{numfeaspoints},
## @code{numnodes}, @code{constrviolation} (the largest amount by which
## @var{x} breaks a row or bound), @code{message}, and beyond MATLAB's set
## @code{bestbound} (L) and @code{time} (seconds).
## @end table
##
## Ctrl-C during the search stops it within about a second; the call returns
## normally with the best point (exitflag 2, or 0 without one) and a message
## saying so, and the next call works as usual.
##
## Errors carry an identifier: @code{intlinprog:nargin},
## @code{intlinprog:nargout}, @code{intlinprog:f}, @code{intlinprog:intcon},
## @code{intlinprog:A}, @code{intlinprog:b}, @code{intlinprog:Aeq},
## @code{intlinprog:beq}, @code{intlinprog:lb}, @code{intlinprog:ub},
## @code{intlinprog:bounds} (lb above ub), @code{intlinprog:x0},
## @code{intlinprog:options}, @code{intlinprog:unknownOption},
## @code{intlinprog:unsupportedOption}, @code{intlinprog:problem},
## @code{intlinprog:solverFailed}.
##
## @seealso{korvane, readmps, glpk}
## @end deftypefn

function varargout = intlinprog (varargin)
  error ("intlinprog: the compiled plug-in intlinprog.mex is missing; rebuild the package (pkg install) or add the build's mex folder to the path");
endfunction

%!demo
%! ## A production plan: two products share a machine (24 hours) and labour
%! ## (6 hours); each unit earns 5 and 4.  Whole units only: maximise the
%! ## profit by minimising its negative.
%! f = -[5; 4];
%! A = [6 4; 1 2];
%! b = [24; 6];
%! opts = struct ("Display", "off");
%! [x, fval, exitflag] = intlinprog (f, [1 2], A, b, [], [], [0 0], [], [], opts);
%! printf ("exitflag %d: make %g and %g units, profit %g\n", exitflag, x, -fval);
%! ## Divisible products (intcon empty) earn more:
%! [x, fval] = intlinprog (f, [], A, b, [], [], [0 0], [], [], opts);
%! printf ("divisible: make %g and %g units, profit %g\n", x, -fval);

%!demo
%! ## A knapsack in the problem form, stopped after the first feasible point:
%! ## exitflag 2, with the gap and the search's figures in output.
%! w = [12 7 11 8 9 6 5 14 3 10];
%! v = [24 13 23 15 16 11 9 30 5 21];
%! problem = struct ("f", -v, "intcon", 1:10, "Aineq", w, "bineq", 40, ...
%!                   "lb", zeros (1, 10), "ub", ones (1, 10), ...
%!                   "options", struct ("MaxFeasiblePoints", 1, "Display", "off"));
%! [x, fval, exitflag, output] = intlinprog (problem);
%! printf ("exitflag %d, value %g, gap %.2f%%: %s\n", exitflag, -fval, ...
%!         output.relativegap, output.message);
%! problem.options = struct ("Display", "final");
%! [x, fval, exitflag, output] = intlinprog (problem);
%! printf ("exitflag %d, value %g, %d nodes\n", exitflag, -fval, output.numnodes);

%!test
%! [x, fval, exitflag, output] = intlinprog (-[5; 4], [1 2], [6 4; 1 2], [24; 6], ...
%!                                           [], [], [0 0], [], [], struct ("Display", "off"));
%! assert (exitflag, 1);
%! assert (x, [4; 0]);
%! assert (fval, -20);
%! assert (output.relativegap, 0, 1e-9);
%! assert (output.constrviolation, 0, 1e-9);
%! assert (ischar (output.message));

%!test
%! ## Sparse and logical matrices, row and column vectors, an equality row.
%! opts = struct ("Display", "off");
%! x = intlinprog ([1; 2], [], sparse ([1 -1]), 1, logical ([1 1]), 4, [0; 0], [10 10], [], opts);
%! assert (x, [2.5; 1.5], 1e-9);

%!test
%! ## No feasible point, and unbounded: exitflags, not errors.
%! opts = struct ("Display", "off");
%! [x, fval, exitflag] = intlinprog (1, 1, [1; -1], [0.5; -0.2], [], [], [], [], [], opts);
%! assert (exitflag, -2);
%! assert (isempty (x) && isempty (fval));
%! [~, ~, exitflag] = intlinprog (-1, 1, [], [], [], [], 0, [], [], opts);
%! assert (exitflag, -3);

%!test
%! ## Nothing is printed with Display "off"; "final" prints the message.
%! opts = struct ("Display", "off");
%! out = evalc ("intlinprog (-[5; 4], [1 2], [6 4; 1 2], [24; 6], [], [], [0 0], [], [], opts);");
%! assert (out, "");
%! opts.Display = "final";
%! out = evalc ("[~, ~, ~, o] = intlinprog (-[5; 4], [1 2], [6 4; 1 2], [24; 6], [], [], [0 0], [], [], opts);");
%! assert (strtrim (out), o.message);

%!error <intlinprog: intcon must hold variable numbers, integers from 1 to 2; intcon\(1\) is 3\.> intlinprog ([1 1], 3, [], [])
%!error <intlinprog: intcon must hold variable numbers, integers from 1 to 2; intcon\(2\) is 1\.5\.> intlinprog ([1 1], [1 1.5], [], [])
%!error <intlinprog: A must have 2 columns \(one per variable\); it has 3\.> intlinprog ([1 1], [], [1 1 1], 1)
%!error <intlinprog: b must have 1 entries \(one per row of A\); it has 2\.> intlinprog ([1 1], [], [1 1], [1 2])
%!error <intlinprog: A\(1,2\) is NaN\.> intlinprog ([1 1], [], [1 NaN], 1)
%!error <intlinprog: lb\(2\) = 3 is above ub\(2\) = 1\.> intlinprog ([1 1], [], [], [], [], [], [0 3], [1 1])
%!error <intlinprog: Unknown option 'MaxTme'\.> intlinprog (1, [], [], [], [], [], 0, 1, [], struct ("MaxTme", 1))
%!error <intlinprog: Option MaxTime must be a positive number of seconds\.> intlinprog (1, [], [], [], [], [], 0, 1, [], struct ("MaxTime", -1))
%!error <intlinprog: problem has an unknown field 'Ain'> intlinprog (struct ("f", 1, "Ain", 1))
%!error <intlinprog: intlinprog takes a problem structure> intlinprog (1, 1)
%!test
%! try
%!   intlinprog ([1 1], [], [], [], [], [], [0 3], [1 1]);
%! catch err
%!   assert (err.identifier, "intlinprog:bounds");
%! end_try_catch
