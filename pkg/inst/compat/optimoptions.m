function opts = optimoptions(solver, varargin)
% OPTIMOPTIONS  Options for intlinprog.
%
%   opts = optimoptions('intlinprog', Name, Value, ...)
%   opts = optimoptions(@intlinprog, Name, Value, ...)
%   opts = optimoptions(oldopts, Name, Value, ...)
%
% Makes the options value that intlinprog takes (see help IntlinprogOptions for the names, their
% defaults and checks). This optimoptions serves intlinprog only: any other solver is an error.
% The package puts it on the path when it is loaded only if the running Octave has no
% optimoptions of its own.

% Copyright (C) 2026 the korvane and talvisk authors
% SPDX-License-Identifier: MIT

if nargin < 1
  error('optimoptions:solver', 'optimoptions: the first argument names the solver: ''intlinprog''');
end
if isa(solver, 'IntlinprogOptions')
  opts = assign(solver, varargin{:});
  return;
end
if isa(solver, 'function_handle')
  solver = func2str(solver);
end
if ~ischar(solver) || ~strcmp(solver, 'intlinprog')
  if ischar(solver)
    name = solver;
  else
    name = class(solver);
  end
  error('optimoptions:solver', ...
        'optimoptions: this package provides options for intlinprog only, not for ''%s''', name);
end
opts = IntlinprogOptions(varargin{:});
end

%!test
%! o = optimoptions ('intlinprog', 'MaxTime', 60, 'display', 'off');
%! o.RelativeGapTolerance = 1e-6;
%! assert (o.MaxTime, 60);
%! assert (o.Display, 'off');
%! assert (struct (o), struct ('MaxTime', 60, 'Display', 'off', 'RelativeGapTolerance', 1e-6));
%! o = optimoptions (o, 'MaxNodes', 5);
%! assert ([o.MaxNodes, o.MaxTime], [5, 60]);
%! assert (fieldnames (struct (optimoptions (@intlinprog))), cell (0, 1));
%!error <has no option 'MaxTme'; did you mean 'MaxTime'> optimoptions ('intlinprog', 'MaxTme', 3)
%!error <did you mean 'MaxNodes'> o = optimoptions ('intlinprog'); o.maxnode = 3;
%!error <options for intlinprog only, not for 'linprog'> optimoptions ('linprog')
%!error <Threads must be a positive integer> optimoptions ('intlinprog', 'Threads', 0)
%!error <Display must be> optimoptions ('intlinprog', 'Display', 'loud')
%!error <Name, Value pairs> optimoptions ('intlinprog', 'MaxTime')
