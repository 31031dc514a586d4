## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## -*- texinfo -*-
## @deftypefn  {} {@var{mate} =} maxmatching (@var{A})
## @deftypefnx {} {@var{mate} =} maxmatching (@var{E})
## @deftypefnx {} {@var{mate} =} maxmatching (@dots{}, @var{option}, @dots{})
## @deftypefnx {} {[@var{mate}, @var{card}] =} maxmatching (@dots{})
## Compute a maximum-cardinality matching of an undirected graph held in memory.
##
## The graph is given either way:
##
## @table @var
## @item A
## a square adjacency matrix, dense or sparse, double, another numeric class
## or logical.  Entry (i,j) nonzero means an edge between vertices i and j;
## the values themselves are not used.  @var{A} must be symmetric in its
## nonzeros (A(i,j) and A(j,i) both zero or both nonzero) and hold no NaN.
## The diagonal (loops) is ignored.  The vertex count is the order of @var{A}.
##
## @item E
## an edge list: a k-by-2 numeric matrix, one edge @code{[i j]} a row.
## Entries must be positive integers (an error names the first entry that is
## not, NaN included).  Repeated rows, and @code{[j i]} beside @code{[i j]},
## are one edge; loops @code{[i i]} are dropped, as a graph file drops them.
## The vertex count is the largest entry, or @var{n} when given.  An input
## with two columns and other than two rows is an edge list; a 2-by-2 input is
## an adjacency matrix unless the option @qcode{"edges"} is given.
## @end table
##
## Options, in any order (case does not matter):
##
## @table @asis
## @item @qcode{"exact"}
## (the default) Edmonds' blossom method in Gabow's labelling form, exactly as
## @code{talvisk} runs it: the mates are those that @code{talvisk} returns for
## the same graph written as a type-U file in which every vertex lists its
## neighbours in ascending order (see below).
## @item @qcode{"fast"}
## any maximum matching, found with a Karp-Sipser greedy start and Edmonds'
## search with union-find blossoms.  It has the same cardinality as the exact
## mode, but which vertices pair up is not promised.
## @item @qcode{"edges"}
## read the first input as an edge list whatever its shape.
## @item @qcode{"n"}, @var{n}
## the vertex count: at least the largest vertex number (or the order of
## @var{A}); the vertices above it are isolated.
## @end table
##
## @var{mate} is an n-by-1 double column: @code{@var{mate}(v)} is the vertex
## matched with v, or 0 when v is unmatched.  @var{card} is the number of
## matched pairs, @code{nnz (@var{mate}) / 2}.  No file is written.
##
## @strong{The exact mode's order.}  The matching's result depends on the order
## in which it meets the edges.  Here the graph is taken as the type-U file
## that lists, under every vertex i = 1 to n, its neighbours in ascending
## order; for example the path 1-2-3 as:
##
## @example
## @group
## 3 2 U
## 1 0 0 0
## 2 1
## 2 0 0 0
## 1 1
## 3 1
## 1 0 0 0
## 2 1
## @end group
## @end example
##
## @code{talvisk} on that file returns the same @var{mate}.  The order does not
## depend on the form of the input: an adjacency matrix and any edge list of
## the same graph (rows in any order, either orientation, repeated) give the
## same result.
##
## @strong{Interrupting.}  Ctrl-C stops the reading of the input and either
## mode's searches within moments.  The call then ends with the error @code{maxmatching:interrupted}
## (which @code{try} can catch), and the next call works as usual.
##
## @strong{Errors.}  Every error carries an identifier (@code{err.identifier});
## the host shows its text after "maxmatching: ".
##
## @multitable @columnfractions 0.33 0.67
## @headitem identifier @tab raised when
## @item @code{maxmatching:nargin} @tab no input
## @item @code{maxmatching:nargout} @tab more than two outputs
## @item @code{maxmatching:option} @tab an option other than the four above
## @item @code{maxmatching:n} @tab @var{n} is not a non-negative integer, or
## is below the order of @var{A}
## @item @code{maxmatching:A} @tab the input is not a real numeric or logical
## matrix, or neither square nor k-by-2
## @item @code{maxmatching:notSymmetric} @tab A(i,j) is nonzero and A(j,i) is
## zero (the message names both)
## @item @code{maxmatching:NaN} @tab @var{A} holds NaN (the message names it)
## @item @code{maxmatching:index} @tab an edge list entry is not a positive
## integer
## @item @code{maxmatching:outOfRange} @tab an edge list entry exceeds @var{n}
## @item @code{maxmatching:tooLarge} @tab more vertices or edges than 32-bit
## numbers hold
## @item @code{maxmatching:outOfMemory} @tab no memory for the matching
## @item @code{maxmatching:interrupted} @tab Ctrl-C during the call
## @item @code{maxmatching:failed} @tab the matching's own bookkeeping broke
## (a fault of the plug-in; please report it)
## @end multitable
##
## @strong{Example}:
##
## @example
## @group
## [mate, card] = maxmatching ([1 2; 2 3])
##   @result{} mate = [2; 1; 0], card = 1
## @end group
## @end example
##
## @code{demo maxmatching} matches a graph with a blossom both ways.
##
## @seealso{talvisk}
## @end deftypefn

function varargout = maxmatching (varargin)
  error ("maxmatching: the compiled plug-in maxmatching.mex is missing; rebuild the package (pkg install) or add the build's mex folder to the path");
endfunction

%!demo
%! ## The 5-cycle 1-2-3-4-5 (an odd cycle: a blossom) with vertex 6 hung on 1
%! ## has a perfect matching; both modes find one.
%! edges = [1 2; 2 3; 3 4; 4 5; 5 1; 1 6];
%! [mate, card] = maxmatching (edges);
%! printf ("exact: %d pairs:", card);
%! printf (" %d-%d", [find(mate > (1:6)'), mate(mate > (1:6)')]');
%! [mate, card] = maxmatching (edges, "fast");
%! printf ("\nfast: %d pairs\n", card);

## The path 1-2-3 in every form: one pair, the same mates.
%!test
%! A = [0 1 0; 1 0 1; 0 1 0];
%! assert (maxmatching (A), [2; 1; 0]);
%! assert (maxmatching (sparse (A)), [2; 1; 0]);
%! assert (maxmatching (logical (A)), [2; 1; 0]);
%! assert (maxmatching (int8 (A)), [2; 1; 0]);
%! assert (maxmatching ([3 2; 2 1; 1 2]), [2; 1; 0]);
%! [mate, card] = maxmatching ([1 2; 2 3], "fast");
%! assert (card, 1);
%! assert (class (mate), "double");

## A blossom: the 5-cycle with a pendant vertex has a perfect matching in both modes.
%!test
%! edges = [1 2; 2 3; 3 4; 4 5; 5 1; 1 6];
%! for mode = {"exact", "fast"}
%!   mate = maxmatching (edges, mode{1});
%!   assert (nnz (mate), 6);
%!   assert (mate(mate), (1:6)');
%!   for v = 1:6
%!     assert (any (all (sort ([v, mate(v)]) == sort (edges, 2), 2)));
%!   endfor
%! endfor

## Loops are dropped, the vertex count can be raised, a 2-by-2 list needs "edges".
%!test
%! assert (maxmatching ([1 1; 2 3; 2 2]), [0; 3; 2]);
%! assert (maxmatching ([1 2], "n", 4), [2; 1; 0; 0]);
%! assert (maxmatching ([1 2; 3 4], "edges"), [2; 1; 4; 3]);
%! assert (maxmatching (zeros (0, 2)), zeros (0, 1));
%! assert (maxmatching ([]), zeros (0, 1));
%! assert (maxmatching (eye (2)), [0; 0]);

%!error <One input needed at least> maxmatching ()
%!error id=maxmatching:nargout [a, b, c] = maxmatching ([1 2])
%!error id=maxmatching:option maxmatching ([1 2], "quick")
%!error id=maxmatching:n maxmatching ([1 2], "n", -1)
%!error id=maxmatching:n maxmatching (ones (3), "n", 2)
%!error id=maxmatching:A maxmatching (ones (2, 3))
%!error id=maxmatching:A maxmatching ({1})
%!error <A must be symmetric: A\(1, 2\) is nonzero but A\(2, 1\) is zero.> maxmatching ([0 1; 0 0])
%!error <A\(2, 1\) is NaN.> maxmatching ([0 1; NaN 0])
%!error <Edge list entry \(1, 2\) is 2.5; vertex numbers are positive integers.> maxmatching ([1 2.5])
%!error id=maxmatching:index maxmatching ([0 1])
%!error id=maxmatching:index maxmatching ([NaN 1])
%!error <Edge list entry \(1, 2\) is 5, beyond the vertex count n = 4.> maxmatching ([1 5], "n", 4)
