## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## -*- texinfo -*-
## @deftypefn  {} {@var{args} =} readmps (@var{filename})
## @deftypefnx {} {[@var{args}, @var{objconst}] =} readmps (@var{filename})
## Read a linear model from an MPS file into the arguments of @code{korvane}.
##
## @var{filename} names an MPS file in fixed or free format, plain or
## gzip-compressed; when only @file{@var{filename}.gz} exists, that file is
## read.  The one input is required.
##
## @var{args} is a 1-by-9 cell @{@var{ptype}, @var{c}, @var{a}, @var{b},
## @var{ctype}, @var{lb}, @var{ub}, @var{rangevar}, @var{vartype}@}, so that
##
## @example
## [x, objval, iter, status, slack] = korvane (args@{:@})
## @end example
##
## @noindent
## solves the model; more inputs of @code{korvane} (start, @var{verbose},
## @var{save}, @var{options}) may follow @code{args@{:@}}.  @var{a} is sparse.
## The model's objective value is @code{objval + @var{objconst}}:
## @var{objconst} is the objective's constant term (an RHS entry on the
## objective row), which the arguments cannot carry.
##
## The file is read as MPS defines it:
##
## @itemize
## @item
## @var{ptype} is -1 with an @code{OBJSENSE} section saying @code{MAX}, else 1.
## @item
## The first free (N) row is the objective; further free rows are dropped.
## @item
## E, L and G rows keep their letter; a row with a RANGES entry becomes
## @qcode{"R"} with @var{b} its lower end and @var{rangevar} its width (>= 0),
## so it covers the interval MPS gives it: for an E row [rhs + r, rhs] when
## r < 0 and [rhs, rhs + r] when r >= 0; for an L row [rhs - |r|, rhs]; for a
## G row [rhs, rhs + |r|].
## @item
## A column without a BOUNDS entry lies in [0, Inf); an integer column
## (between MARKER lines) without bounds in [0, 1].  @var{vartype} is
## @qcode{"B"} for an integer column with bounds exactly [0, 1], @qcode{"I"}
## for any other integer column, @qcode{"C"} otherwise.
## @item
## Values of magnitude 1e30 or more are infinite.  A number beyond double
## precision (such as 1e400) is refused with its line, as is the text
## @code{inf}.
## @end itemize
##
## Quadratic objectives, SOS sets and semi-continuous columns cannot be given
## to @code{korvane}; such files are refused, as are files that cannot be
## opened or are not MPS, with an error that names the file (and the line,
## for a line it cannot take).
##
## A gzip file may hold several compressed parts one after another (as
## @command{gzip} writes appended files) and zero bytes after them; a file
## with anything else after its compressed data, cut short or damaged is
## refused.
##
## @strong{Disk.}  The file is read in a child process from a cleaned plain
## copy in the folder @env{TMPDIR} (@file{/tmp} when it is not set), so that
## folder needs free space the size of the @emph{uncompressed} model while
## @code{readmps} runs (about 73 MB for a 75 MB file; a @file{.gz} file
## needs its size uncompressed).  The copy has no name in the folder and
## goes away with the call, also when Octave is killed during it.
##
## @strong{Time.}  Ctrl-C ends the reading at any point.  A file that the
## MPS reader cannot finish within a minute plus a second per megabyte of the
## uncompressed model is refused with "could not be read: the MPS reader did
## not finish within @var{n} s".
##
## @strong{Errors.}  Every error carries an identifier (@code{err.identifier});
## the host shows the text after "readmps: ".
##
## @multitable @columnfractions 0.3 0.7
## @headitem identifier @tab raised when
## @item @code{readmps:nargin} @tab not exactly one input
## @item @code{readmps:nargout} @tab more than two outputs
## @item @code{readmps:fileName} @tab the input is not a non-empty character
## row without NUL characters
## @item @code{readmps:readFailed} @tab the file cannot be opened or read, is
## not MPS, holds what @code{korvane} cannot take, or cannot be read in time
## @item @code{readmps:interrupted} @tab Ctrl-C while the file was read
## @item @code{readmps:outOfMemory} @tab no memory for the model
## @end multitable
##
## @strong{Example.}
##
## @example
## @group
## args = readmps ("model.mps.gz");
## [x, f, ~, status] = korvane (args@{:@});
## @end group
## @end example
##
## @code{demo readmps} writes a small model file, reads it and solves it.
##
## @seealso{korvane}
## @end deftypefn

function varargout = readmps (varargin)
  error ("readmps: the compiled plug-in readmps.mex is missing; rebuild the package (pkg install) or add the build's mex folder to the path");
endfunction

%!demo
%! ## A model file: maximise 5 x + 4 y with 6 x + 4 y <= 24 and x + 2 y <= 6,
%! ## x and y integer in [0, 10].
%! file = [tempname() ".mps"];
%! fid = fopen (file, "w");
%! fprintf (fid, "%s\n", "NAME          PLAN", "OBJSENSE", "    MAX", "ROWS", ...
%!          " N  PROFIT", " L  MACHINE", " L  LABOUR", "COLUMNS", ...
%!          "    MARKER                 'MARKER'                 'INTORG'", ...
%!          "    X         PROFIT             5   MACHINE            6", ...
%!          "    X         LABOUR             1", ...
%!          "    Y         PROFIT             4   MACHINE            4", ...
%!          "    Y         LABOUR             2", ...
%!          "    MARKER                 'MARKER'                 'INTEND'", ...
%!          "RHS", "    RHS       MACHINE           24   LABOUR             6", ...
%!          "BOUNDS", " UP BND       X                 10", ...
%!          " UP BND       Y                 10", "ENDATA");
%! fclose (fid);
%! [args, objconst] = readmps (file);
%! delete (file);
%! [ptype, c, a, b, ctype, lb, ub, rangevar, vartype] = args{:};
%! printf ("PTYPE %d, C' = [%s], rows %s, columns %s\n", ptype, num2str (c'), ...
%!         ctype', vartype');
%! [x, f, ~, status] = korvane (args{:});
%! printf ("status %d: x = %g, y = %g, objective %g\n", status, x, f + objconst);

%!shared work, model
%! work = tempname ();
%! mkdir (work);
%! ## max 5 x + 4 y + 2 z - 3 with 6 x + 4 y <= 24 (CAP), x + 2 y in [4, 6] (MIX, an E row
%! ## with a negative range), a free row, x integer in [0, 3], y integer without bounds
%! ## (so binary), z continuous in [0, 1.5].
%! model = { ...
%!   "NAME          SMALL"
%!   "OBJSENSE"
%!   "    MAX"
%!   "ROWS"
%!   " N  PROFIT"
%!   " L  CAP"
%!   " E  MIX"
%!   " N  NOTE"
%!   "COLUMNS"
%!   "    MARKER                 'MARKER'                 'INTORG'"
%!   "    X         PROFIT             5   CAP                6"
%!   "    X         MIX                1   NOTE               1"
%!   "    Y         PROFIT             4   CAP                4"
%!   "    Y         MIX                2"
%!   "    MARKER                 'MARKER'                 'INTEND'"
%!   "    Z         PROFIT             2   CAP                1"
%!   "RHS"
%!   "    RHS       CAP               24   MIX                6"
%!   "    RHS       PROFIT             3"
%!   "RANGES"
%!   "    RNG       MIX               -2"
%!   "BOUNDS"
%!   " UP BND       X                  3"
%!   " UP BND       Z                1.5"
%!   "ENDATA"};
%!function write_lines (name, lines)
%!  fid = fopen (name, "w");
%!  fprintf (fid, "%s\n", lines{:});
%!  fclose (fid);
%!endfunction

## Every argument as MPS defines it, and the model solved by korvane.
%!test
%! file = fullfile (work, "small.mps");
%! write_lines (file, model);
%! [args, objconst] = readmps (file);
%! assert (size (args), [1 9]);
%! [ptype, c, a, b, ctype, lb, ub, rangevar, vartype] = args{:};
%! assert (ptype, -1);
%! assert (c, [5; 4; 2]);
%! assert (issparse (a));
%! assert (full (a), [6 4 1; 1 2 0]);
%! assert (ctype, "LR".');
%! assert (b, [24; 4]);
%! assert (rangevar, [0; 2]);
%! assert (lb, [0; 0; 0]);
%! assert (ub, [3; 1; 1.5]);
%! assert (vartype, "IBC".');
%! assert (objconst, -3);
%! [x, f, ~, status] = korvane (args{:});
%! assert (any (status == [101 102]));
%! assert (x, [3; 1; 1.5], 1e-6);
%! assert (f, 22, 1e-6);

## The same file gzip-compressed, by its full name and with ".gz" left off.
%!test
%! file = fullfile (work, "packed.mps");
%! write_lines (file, model);
%! gzip (file);
%! delete (file);
%! plain = readmps ([file ".gz"]);
%! assert (plain{2}, [5; 4; 2]);
%! assert (isequal (readmps (file), plain));

%!error <cannot open> readmps (fullfile (tempdir (), "no such model.mps"))
%!error <one input expected> readmps ()
%!error <the file name must be a character row> readmps (3)
%!error id=readmps:readFailed readmps (fullfile (tempdir (), "no such model.mps"))
%!error id=readmps:nargin readmps ()
%!error id=readmps:nargout [a, b, c] = readmps ("x.mps");
%!error id=readmps:fileName readmps ("")
%!error <unknown section .this.>
%! file = fullfile (work, "junk.mps");
%! write_lines (file, {"this is not", "a model"});
%! readmps (file);
%!error <line 1: the file must begin with a NAME line, not ROWS>
%! file = fullfile (work, "noname.mps");
%! write_lines (file, model(4:end));
%! readmps (file);

%!test
%! confirm_recursive_rmdir (false, "local");
%! rmdir (work, "s");
