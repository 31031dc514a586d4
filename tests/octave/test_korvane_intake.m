% korvane through the real host: argument faults and warnings reach the user as raised, with
% their identifiers (the host puts "korvane: " before an error's text; a warning's stays as
% written), warning('off', id) silences a warning, and outputs have their sizes on every
% successful call.
1;

function expect_error(args, msg, id)
  try
    korvane(args{:});
  catch err
    if (! strcmp(err.message, ["korvane: " msg]))
      error("for message [%s] got [%s]", msg, err.message);
    end
    if (! strcmp(err.identifier, id))
      error("for message [%s] the identifier is [%s], not [%s]", msg, err.identifier, id);
    end
    return;
  end
  error("no error for [%s]", msg);
end

function [w, id] = warning_of(args)
  lastwarn("");
  korvane(args{:});
  [w, id] = lastwarn();
end

C = [-1; -1];
A = [1 1; 1 -1];
B = [4; 1];
CC = ['C'; 'C'];
opt_int.int = [1 2 3];

faults = {
  {1, C, A},                                   "at least 4 input arguments required", "korvane:nargin"
  {2, C, A, B},                                "PTYPE must be either 1 or -1.", "korvane:PTYPE"
  {1.0000001, C, A, B},                        "PTYPE must be either 1 or -1.", "korvane:PTYPE"
  {1, C', A, B},                               "C must be a real valued column vector.", "korvane:C"
  {1, C, [], B},                               "\n\n CPLEX requires non-empty constraints!", "korvane:A"
  {1, C, '', B},                               "\n\n CPLEX requires non-empty constraints!", "korvane:A"
  {1, [C; 1], [1 2 3 4; 5 6 7 8; 9 10 11 12], [B; 1]}, "A must be a real valued 3 by 3 matrix.", "korvane:A"
  {1, C, A, B'},                               "B must be a real valued 2 by 1 column vector.", "korvane:B"
  {1, C, A, B, 'LL'},                          "CTYPE must be a char valued 2 by 1 column vector.", "korvane:CTYPE"
  {1, C, A, B, ['L'; 'x']},                    "CTYPE must contain only E,L,G,R", "korvane:CTYPE"
  {1, C, A, B, ['L'; 'R'], [], [], []},        "At least one constraint is of the range type\n you must specify RANGEVAR.", "korvane:RANGEVAR"
  {1, C, A, B, [], [0 0]},                     "LB must be a real valued 2 by 1 column vector.", "korvane:LB"
  {1, C, A, B, [], [], [1; 1; 1]},             "UB must be a real valued 2 by 1 column vector.", "korvane:UB"
  {1, C, A, B, [], [], [], [1 1]},             "RANGEVAR must be a real valued 2 by 1 column vector.", "korvane:RANGEVAR"
  {1, C, A, B, [], [], [], [], ['C'; 'c']},    "VARTYPE must contain only C,B,I", "korvane:VARTYPE"
  {1, C, A, B, [], [], [], [], CC, [1; 2; 1]}, "X0I must be a real valued column vector.", "korvane:X0I"
  {1, C, A, B, [], [], [], [], CC, [0.5]},     "X0I contains an index out of bounds.", "korvane:X0I"
  {1, C, A, B, [], [], [], [], CC, [], 1},     "X0 must be a real valued 0 by 1 column vector.", "korvane:X0"
  {1, C, A, B, [], [], [], [], CC, [], [], [1 1]}, "VERBOSE must be a real valued scalar.", "korvane:VERBOSE"
  {1, C, A, B, [], [], [], [], CC, [], [], 0, [1 1]}, "SAVE must be a real valued scalar.", "korvane:SAVE"
  {1, C, A, B, [], [], [], [], CC, [], [], 0, 0, opt_int}, "OPTIONS.int must be a matrix of size nintpar x 2.", "korvane:OPTIONS"
  % NaN anywhere, infinities in C and A: refused with the position, whatever the storage.
  {1, [-1; Inf], A, B},                        "C(2) is Inf.", "korvane:C"
  {1, C, [1 1; NaN -1], B},                    "A(2,1) is NaN.", "korvane:A"
  {1, C, sparse([1 -Inf; 1 -1]), B},           "A(1,2) is -Inf.", "korvane:A"
  {1, C, A, single([4; NaN])},                 "B(2) is NaN.", "korvane:B"
  {1, C, A, B, [], [0; NaN]},                  "LB(2) is NaN.", "korvane:LB"
  {1, C, A, B, [], [], [], [], CC, [1; 2], [NaN; 0]}, "X0(1) is NaN.", "korvane:X0"
};
for i = 1:rows(faults)
  expect_error(faults{i, 1}, faults{i, 2}, faults{i, 3});
end

% Too many outputs is a count fault of its own.
try
  [a1, a2, a3, a4, a5, a6] = korvane(1, C, A, B);
  error("no error for six outputs");
catch err
  assert(err.message, "korvane: Too many output arguments.");
  assert(err.identifier, "korvane:nargout");
end

% Infinite right-hand sides and bounds stay allowed: they open a row or a column.
[x, f, ~, st] = korvane(1, C, A, [4; Inf], [], [0; -Inf], [Inf; 3], [], CC);
assert(st, 101); assert(f, -4, 1e-9);

% Warnings with their identifiers, and that a call with VARTYPE given shows none.
notes = {
  {1, C, A, B}, "Omitting VARTYPE you are assuming all variables are continuous", "korvane:noVartype"
  {1, C, A, B, [], [], [], [], CC, 2}, "X0I were specified but X0 is not specified.", "korvane:noX0"
  {1, C, A, B, [], [], [], [], CC, [], [], 0, 0, 5, 'extra'}, "Extra parameters ignored.", "korvane:extraArgs"
};
for i = 1:rows(notes)
  [w, id] = warning_of(notes{i, 1});
  assert(w, notes{i, 2});
  assert(id, notes{i, 3});
  % Switched off by its identifier, it is neither shown nor recorded.
  warning("off", id);
  [w, id] = warning_of(notes{i, 1});
  warning("on", notes{i, 3});
  assert(w, ""); assert(id, "");
end
assert(warning_of({1, C, A, B, [], [], [], [], CC}), "");

% A solved call: every output has its size, whatever the class or storage of the inputs.
[x, f, it, st, sl] = korvane(1, C, A, B, [], [], [], [], CC);
assert(size(x), [2 1]); assert(size(sl), [2 1]);
assert(f, -4, 1e-9); assert(st, 101);
[x2, f2] = korvane(int32(1), int8(C), sparse(A), single(B), [], [], [], [], CC, [], [], NaN);
assert(f2, -4, 1e-9);
x1 = korvane(1, C, A, B, [], [], [], [], CC);
assert(sum(x1), 4, 1e-9);

% A status other than optimal keeps every other output at zero.
[x, f, it, st, sl] = korvane(1, [1; 1], [1 1], -1, [], [0; 0], [], [], CC);
assert(x, [0; 0]); assert([f it sl], [0 0 0]); assert(st != 101 && st != 102);

% A failed solver run ends with the run's own error.
bad.int = [99999 1];
expect_error({1, C, A, B, [], [], [], [], CC, [], [], 0, 0, bad}, "There were errors.", ...
             "korvane:solverFailed");
disp("korvane intake: all checks passed");
