## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## -*- texinfo -*-
## @deftypefn {} {@var{mate} =} talvisk (@var{filename}, @var{n})
## Compute a maximum-cardinality matching of the undirected graph in the file
## @var{filename}, with Edmonds' blossom method.
##
## @table @var
## @item filename
## The name of a graph file of type U (below), as a char row.  Both inputs are
## required; there are no defaults.
##
## @item n
## The length of the result, a real numeric scalar, truncated toward zero;
## not negative.  Give at least the graph's vertex count: a larger @var{n}
## pads with zeros, a smaller one returns the first @var{n} mates with a
## warning (@file{output.txt} still lists every vertex).
## @end table
##
## @var{mate} is an @var{n}-by-1 column: @code{@var{mate}(v)} is the number of
## the vertex matched with vertex v, or 0 when v is unmatched (and for every
## v beyond the graph's vertex count).  The number of matched pairs is
## @code{nnz (@var{mate}) / 2}.
##
## The same pairs are written to the file @file{output.txt} in the current
## folder (created or emptied on every call): one line @qcode{"v mate"} per
## vertex, so each matched pair appears twice, once from each end.
##
## A graph file of type U holds whitespace-separated integers; text after the
## numbers of a line is ignored.  The header @qcode{"n m U"} gives the vertex
## count n, the edge count m (not used) and the type letter U (or u).  Then,
## for each vertex i = 1 to n in order, the line @qcode{"k label x y"} and k
## neighbour lines @qcode{"to weight"}.  Each edge is listed under both of its
## ends; it is taken from the line under its lower-numbered end.  The path
## 1-2-3:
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
## A file that cannot be opened or read, or that is not of type U, ends the
## call with an error that names the file (and the line for a malformed one).
## The type letter is the first thing after the header's numbers: a point
## file (@qcode{"3 E"}) does not contain an undirected graph.  A
## @var{filename} that is not a regular file (a FIFO, a folder, a device) is
## refused at once.  An empty @var{filename} reads standard input; Ctrl-C
## ends a wait on it with an error.
##
## Ctrl-C stops a long matching too: the call ends at once with the error
## @code{talvisk:interrupted} and leaves @file{output.txt} as it was.
##
## @strong{Errors and warnings.}  Every error and warning carries an
## identifier (@code{err.identifier}, @code{warning ("off", @var{id})}); the
## host shows an error's text after "talvisk: ", a warning's as written.
##
## @multitable @columnfractions 0.33 0.67
## @headitem identifier @tab raised when
## @item @code{talvisk:nargin} @tab fewer than two inputs
## @item @code{talvisk:N} @tab @var{n} is not a real numeric scalar, not
## finite, negative or above 2147483647
## @item @code{talvisk:readFailed} @tab the graph file cannot be opened or
## read, is not a regular file, is not of type U, or is malformed
## @item @code{talvisk:interrupted} @tab Ctrl-C while the graph was read or matched
## @item @code{talvisk:matchingFailed} @tab the graph's lists are inconsistent
## @item @code{talvisk:outOfMemory} @tab no memory for the name or the
## matching
## @item @code{talvisk:shortN} @tab warning: @var{n} is below the vertex count;
## the first @var{n} mates are returned
## @item @code{talvisk:outputFile} @tab warning: @file{output.txt} cannot be
## opened or written; the mates are still returned
## @item @code{talvisk:nameTruncated} @tab warning: @var{filename} could not be
## copied as text; what was copied is used (nothing: standard input)
## @end multitable
##
## @strong{Example}, with the file above as @file{path.txt}:
##
## @example
## @group
## mate = talvisk ("path.txt", 3)
##   @result{} mate = [2; 1; 0]
## @end group
## @end example
##
## @code{demo talvisk} matches a small graph with a blossom.
##
## @seealso{korvane}
## @end deftypefn

function varargout = talvisk (varargin)
  error ("talvisk: the compiled plug-in talvisk.mex is missing; rebuild the package (pkg install) or add the build's mex folder to the path");
endfunction

%!demo
%! ## The 5-cycle 1-2-3-4-5 (an odd cycle: a blossom) with vertex 6 hung on 1
%! ## has a perfect matching.  talvisk writes output.txt into the current
%! ## folder, so the demo works in a folder of its own.
%! edges = [1 2; 2 3; 3 4; 4 5; 5 1; 1 6];
%! n = 6;
%! text = sprintf ("%d %d U\n", n, rows (edges));
%! for v = 1:n
%!   nb = [edges(edges(:,1) == v, 2); edges(edges(:,2) == v, 1)];
%!   text = [text, sprintf("%d 0 0 0\n", numel (nb)), sprintf("%d 1\n", nb)];
%! endfor
%! here = pwd ();
%! work = tempname ();
%! mkdir (work);
%! unwind_protect
%!   cd (work);
%!   fid = fopen ("cycle.txt", "w");
%!   fputs (fid, text);
%!   fclose (fid);
%!   mate = talvisk ("cycle.txt", n);
%!   printf ("%d pairs:", nnz (mate) / 2);
%!   printf (" %d-%d", [find(mate > (1:n)'), mate(mate > (1:n)')]');
%!   printf ("\noutput.txt:\n%s", fileread ("output.txt"));
%! unwind_protect_cleanup
%!   cd (here);
%!   confirm_recursive_rmdir (false, "local");
%!   rmdir (work, "s");
%! end_unwind_protect

%!shared here, work
%! here = pwd ();
%! work = tempname ();
%! mkdir (work);
%!function write_text (name, text)
%!  fid = fopen (name, "w");
%!  fputs (fid, text);
%!  fclose (fid);
%!endfunction
%!function text = read_text (name)
%!  fid = fopen (name, "r");
%!  text = fread (fid, Inf, "char=>char")';
%!  fclose (fid);
%!endfunction

## The path 1-2-3: one pair, shown from both ends, in the result and in output.txt.
%!test
%! cd (work);
%! unwind_protect
%!   write_text ("path.txt", "3 2 U\n1 0 0 0\n2 1\n2 0 0 0\n1 1\n3 1\n1 0 0 0\n2 1\n");
%!   write_text ("output.txt", "stale text that must go\n");
%!   mate = talvisk ("path.txt", 3);
%!   assert (mate, [2; 1; 0]);
%!   assert (read_text ("output.txt"), "1 2\n2 1\n3 0\n");
%!   ## A longer result is padded with zeros.
%!   assert (talvisk ("path.txt", 5), [2; 1; 0; 0; 0]);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

## A blossom: the 5-cycle 1..5 with a pendant vertex 6 at 1 has a perfect matching.
%!test
%! cd (work);
%! unwind_protect
%!   edges = [1 2; 2 3; 3 4; 4 5; 5 1; 1 6];
%!   n = 6;
%!   text = sprintf ("%d %d U\n", n, rows (edges));
%!   for v = 1:n
%!     nb = [edges(edges(:,1) == v, 2); edges(edges(:,2) == v, 1)];
%!     text = [text, sprintf("%d 0 0 0\n", numel (nb)), sprintf("%d 1\n", nb)];
%!   endfor
%!   write_text ("cycle.txt", text);
%!   mate = talvisk ("cycle.txt", n);
%!   assert (nnz (mate), n);
%!   assert (mate(mate), (1:n)');
%!   for v = 1:n
%!     assert (any (all (sort ([v, mate(v)]) == sort (edges, 2), 2)));
%!   endfor
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

## A shorter result keeps the first mates, with a note.
%!warning id=talvisk:shortN
%! cd (work);
%! unwind_protect
%!   write_text ("path.txt", "3 2 U\n1 0 0 0\n2 1\n2 0 0 0\n1 1\n3 1\n1 0 0 0\n2 1\n");
%!   assert (talvisk ("path.txt", 1), 2);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

## A graph without vertices gives zeros and an empty output.txt.
%!test
%! cd (work);
%! unwind_protect
%!   write_text ("empty.txt", "0 0 U\n");
%!   assert (talvisk ("empty.txt", 2), [0; 0]);
%!   assert (isempty (read_text ("output.txt")));
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

%!error <Two inputs needed> talvisk ("graph.txt")
%!error <N must be a real numeric scalar.> talvisk ("graph.txt", [1 2])
%!error <N must not be negative.> talvisk ("graph.txt", -1)
%!error id=talvisk:nargin talvisk ("graph.txt")
%!error id=talvisk:N talvisk ("graph.txt", Inf)
%!error id=talvisk:readFailed talvisk (fullfile (tempdir (), "no such graph file.txt"), 1)
%!error <can't be opened> talvisk (fullfile (tempdir (), "no such graph file.txt"), 1)
%!error <does not contain an undirected graph>
%! cd (work);
%! unwind_protect
%!   write_text ("points.txt", "2 0 E\n1 0 0\n2 1 1\n");
%!   talvisk ("points.txt", 2);
%! unwind_protect_cleanup
%!   cd (here);
%! end_unwind_protect

%!test
%! confirm_recursive_rmdir (false, "local");
%! rmdir (work, "s");
