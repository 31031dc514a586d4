% korvane through the real host: answers, the solver log with VERBOSE on, silence with it off.
c = [5; 4; 3];
A = [2 3 1; 4 1 2; 3 4 2];
b = [5; 11; 8];
rows = ['L'; 'L'; 'L'];
cols = ['I'; 'I'; 'I'];

quiet = evalc('[x, f, it, st, s] = korvane(-1, c, A, b, rows, zeros(3, 1), [], [], cols, [], [], 0);');
assert(isempty(quiet), 'a quiet solve printed: %s', quiet);
assert(st, 101);
assert(x, [2; 0; 1], 1e-9);
assert(f, 13, 1e-9);
assert(s, [0; 1; 0], 1e-9);
assert(it >= 0 && it == fix(it));

loud = evalc('[x, f, it, st] = korvane(-1, c, sparse(A), b, rows, zeros(3, 1), [], [], cols, [], [], 1);');
assert(st, 101);
assert(f, 13, 1e-9);
assert(~isempty(strfind(loud, 'Optimal solution found')), 'no solver log in: %s', loud);
assert(~isempty(strfind(loud, sprintf('\nSolution status = 101\n'))));
assert(~isempty(strfind(loud, sprintf('Column 0:  Value =   2.000000\n'))));
assert(strfind(loud, 'Optimal solution found') < strfind(loud, 'Solution status'));

% Ranged rows both ways and an LP: max x1 + x2 with 1 <= x1 <= 4 (R, r = 3) and
% 0 <= x2 <= 2 (R, rhs 2, r = -2).
[x, f, it, st, s] = korvane(-1, [1; 1], [1 0; 0 1], [1; 2], ['R'; 'R'], [], [], [3; -2], ...
                            ['C'; 'C'], [], [], 0);
assert(st, 101);
assert(x, [4; 2], 1e-9);
assert(s, [3; 0], 1e-9);

% Infeasible is a status, not an error; the other outputs stay zero.
[x, f, it, st, s] = korvane(1, [1], [1; 1], [2; 1], ['G'; 'L'], [], [], [], 'I');
assert(st, 103);
assert(x, 0);
assert(f, 0);

% A parameter the solver does not know ends the call after the run's message.
opts.int = [9999 1];
msg = '';
try
  korvane(1, [1], [1], [1], 'L', [], [], [], 'C', [], [], 0, 0, opts);
catch err
  msg = err.message;
end
assert(msg, 'korvane: There were errors.');

% Values no finite point meets are infeasible (they used to crash the host inside CLP);
% infinite costs and coefficients are refused at intake, huge ones when the data is copied.
cases = {
  % C        A        B      CTYPE  LB      UB      status
  {[1; 1],  [1 1],   Inf,   'G',   [0; 0], [],     103}
  {[1; 1],  [1 1],   Inf,   'E',   [0; 0], [],     103}
  {[-1; 1], [1 1],   2,     'G',   [Inf; 0], [Inf; 1], 103}
  {[1; 1],  [1 1],   2,     'G',   [-Inf; 0], [-Inf; 1], 103}
};
for i = 1:numel(cases)
  [c, A, b, ct, lb, ub, want] = cases{i}{:};
  [x, f, it, st] = korvane(1, c, A, b, ct, lb, ub, [], ['C'; 'I'], [], [], 0);
  assert(st, want, sprintf('case %d', i));
  assert(x, [0; 0]);
end
bad = {
  % C         A        message                             identifier              console
  {[Inf; 1],  [1 1],   'korvane: C(1) is Inf.',            'korvane:C',            ''}
  {[1; 1],    [1 -Inf], 'korvane: A(1,2) is -Inf.',       'korvane:A',            ''}
  {[1e30; 1], [1 1],   'korvane: There were errors.',      'korvane:solverFailed', sprintf('Failed to copy problem data.\n')}
};
for i = 1:size(bad, 1)
  [c, A, want_msg, want_id, want_out] = bad{i}{:};
  msg = '';
  id = '';
  out = evalc('try, korvane(1, c, A, 2, ''G'', [0; 0], [5; 5], [], [''C''; ''C''], [], [], 0); catch err, msg = err.message; id = err.identifier; end');
  assert(msg, want_msg);
  assert(id, want_id);
  assert(out, want_out);
end
