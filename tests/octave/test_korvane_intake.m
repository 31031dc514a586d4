% korvane through the real host: argument faults and warnings reach the user as raised (the
% host puts "korvane: " before an error), outputs have their sizes on every successful call.
1;

function expect_error(args, msg)
  try
    korvane(args{:});
  catch err
    if (! strcmp(err.message, ["korvane: " msg]))
      error("for message [%s] got [%s]", msg, err.message);
    end
    return;
  end
  error("no error for [%s]", msg);
end

function w = warning_of(args)
  lastwarn("");
  korvane(args{:});
  w = lastwarn();
end

C = [-1; -1];
A = [1 1; 1 -1];
B = [4; 1];
CC = ['C'; 'C'];
opt_int.int = [1 2 3];

faults = {
  {1, C, A},                                   "at least 4 input arguments required"
  {2, C, A, B},                                "PTYPE must be either 1 or -1."
  {1.0000001, C, A, B},                        "PTYPE must be either 1 or -1."
  {1, C', A, B},                               "C must be a real valued column vector."
  {1, C, [], B},                               "\n\n CPLEX requires non-empty constraints!"
  {1, C, '', B},                               "\n\n CPLEX requires non-empty constraints!"
  {1, [C; 1], [1 2 3 4; 5 6 7 8; 9 10 11 12], [B; 1]}, "A must be a real valued 3 by 3 matrix."
  {1, C, A, B'},                               "B must be a real valued 2 by 1 column vector."
  {1, C, A, B, 'LL'},                          "CTYPE must be a char valued 2 by 1 column vector."
  {1, C, A, B, ['L'; 'x']},                    "CTYPE must contain only E,L,G,R"
  {1, C, A, B, ['L'; 'R'], [], [], []},        "At least one constraint is of the range type\n you must specify RANGEVAR."
  {1, C, A, B, [], [0 0]},                     "LB must be a real valued 2 by 1 column vector."
  {1, C, A, B, [], [], [1; 1; 1]},             "UB must be a real valued 2 by 1 column vector."
  {1, C, A, B, [], [], [], [1 1]},             "RANGEVAR must be a real valued 2 by 1 column vector."
  {1, C, A, B, [], [], [], [], ['C'; 'c']},    "VARTYPE must contain only C,B,I"
  {1, C, A, B, [], [], [], [], CC, [1; 2; 1]}, "X0I must be a real valued column vector."
  {1, C, A, B, [], [], [], [], CC, [0.5]},     "X0I contains an index out of bounds."
  {1, C, A, B, [], [], [], [], CC, [], 1},     "X0 must be a real valued 0 by 1 column vector."
  {1, C, A, B, [], [], [], [], CC, [], [], [1 1]}, "VERBOSE must be a real valued scalar."
  {1, C, A, B, [], [], [], [], CC, [], [], 0, [1 1]}, "SAVE must be a real valued scalar."
  {1, C, A, B, [], [], [], [], CC, [], [], 0, 0, opt_int}, "OPTIONS.int must be a matrix of size nintpar x 2."
};
for i = 1:rows(faults)
  expect_error(faults{i, 1}, faults{i, 2});
end

% Too many outputs is a count fault of its own.
try
  [a1, a2, a3, a4, a5, a6] = korvane(1, C, A, B);
  error("no error for six outputs");
catch err
  assert(err.message, "korvane: Too many output arguments.");
end

% Warnings, and that a call with VARTYPE given shows none.
assert(warning_of({1, C, A, B}), "Omitting VARTYPE you are assuming all variables are continuous");
assert(warning_of({1, C, A, B, [], [], [], [], CC}), "");
assert(warning_of({1, C, A, B, [], [], [], [], CC, 2}), "X0I were specified but X0 is not specified.");
assert(warning_of({1, C, A, B, [], [], [], [], CC, [], [], 0, 0, 5, 'extra'}), "Extra parameters ignored.");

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
expect_error({1, C, A, B, [], [], [], [], CC, [], [], 0, 0, bad}, "There were errors.");
disp("korvane intake: all checks passed");
