% intlinprog through the real host: call forms, exitflags, options, errors, limits with the
% incumbent, x0, Display, and Ctrl-C.
quiet = struct ('Display', 'off');
data = getenv ('TEST_DATA');

% max 5a + 4b + 3c over three rows, all integer: 13 at (2, 0, 1).
f = -[5; 4; 3];
A = [2 3 1; 4 1 2; 3 4 2];
b = [5; 11; 8];
problem = struct ('f', f, 'intcon', 1:3, 'Aineq', A, 'bineq', b, 'lb', zeros (3, 1), ...
                  'options', quiet, 'solver', 'intlinprog');
forms = {
  % the same model in every form intlinprog takes
  @() intlinprog(f, 1:3, A, b, [], [], zeros(3, 1), [], [], quiet)
  @() intlinprog(f', (1:3)', sparse(A), b', [], [], [0 0 0], [], [], quiet)
  @() intlinprog(f, [3 1 2 2], A, b, [], [], zeros(3, 1), [], quiet)   % options ninth
  @() intlinprog(int32(f), uint8(1:3), single(A), int16(b), zeros(0, 3), [], ...
                  false(3, 1), [], [], quiet)
  @() intlinprog(problem)
};
for i = 1:numel (forms)
  [x, fval, exitflag, output] = forms{i} ();
  assert (exitflag == 1, 'form %d', i);
  assert (isequal (x, [2; 0; 1]), 'form %d', i);
  assert (fval, -13, 1e-9);
  assert (output.relativegap, 0, 1e-9);
  assert (output.absolutegap, 0, 1e-9);
  assert (output.bestbound, -13, 1e-6);
  assert (output.numfeaspoints >= 1 && output.numnodes >= 0 && output.time >= 0);
end
% A logical constraint matrix, an equality row and an LP (the gaps are then []).
[x, fval, exitflag, output] = intlinprog ([1; 2], [], logical ([1 0]), 2.5, [1 1], 4, ...
                                          [0 0], [], [], quiet);
assert (exitflag, 1);
assert (x, [2.5; 1.5], 1e-9);
assert (isempty (output.relativegap) && isempty (output.absolutegap));

% Exitflags: each outcome once.
outcomes = {
  % f      intcon A         b           lb  ub  options                       exitflag
  {1,      1,     [1; -1],  [0.5; -0.2], [], [], quiet,                        -2}
  {-1,     1,     [],       [],          0,  [], quiet,                        -3}
  {-[5; 4; 3], 1:3, A,      b,           [0 0 0], [], setfield(quiet, 'MaxFeasiblePoints', 1), 2}
  {[1 1],  1:2,   [-1 -1],  -1.5,        [0 0], [], setfield(quiet, 'ObjectiveCutOff', 1.5), -2}  % nothing below the cutoff
};
for i = 1:numel (outcomes)
  [fc, ic, Ac, bc, lbc, ubc, oc, want] = outcomes{i}{:};
  [x, fval, exitflag, output] = intlinprog (fc, ic, Ac, bc, [], [], lbc, ubc, [], oc);
  assert (exitflag == want, 'outcome %d: %s', i, output.message);
  assert (isempty (x), want <= 0);
  assert (ischar (output.message) && ~isempty (output.message));
end

% Every fault names the argument, with an identifier.
bad = {
  % call                                                         identifier                 message
  @() intlinprog(1, 1),                                          'intlinprog:nargin',        'intlinprog takes a problem structure, or 4 to 10 arguments: f, intcon, A, b, Aeq, beq, lb, ub, x0, options.'
  @() intlinprog([1 NaN], [], [], []),                           'intlinprog:f',             'f(2) is NaN.'
  @() intlinprog([1 1], 3, [], []),                              'intlinprog:intcon',        'intcon must hold variable numbers, integers from 1 to 2; intcon(1) is 3.'
  @() intlinprog([1 1], 0.5, [], []),                            'intlinprog:intcon',        'intcon must hold variable numbers, integers from 1 to 2; intcon(1) is 0.5.'
  @() intlinprog([1 1], [1 NaN], [], []),                       'intlinprog:intcon',        'intcon must hold variable numbers, integers from 1 to 2; intcon(2) is NaN.'
  @() intlinprog([1 1], [], [1 1 1], 1),                         'intlinprog:A',             'A must have 2 columns (one per variable); it has 3.'
  @() intlinprog([1 1], [], [1 NaN], 1),                         'intlinprog:A',             'A(1,2) is NaN.'
  @() intlinprog([1 1], [], {1, 2}, 1),                          'intlinprog:A',             'A must be a real matrix (dense, sparse or logical).'
  @() intlinprog([1 1], [], [1 1], [1 2]),                       'intlinprog:b',             'b must have 1 entries (one per row of A); it has 2.'
  @() intlinprog([1 1], [], [], [], [1 1], Inf),                 'intlinprog:beq',           'beq(1) is Inf.'
  @() intlinprog([1 1], [], [], [], [], [], [0 0 0]),            'intlinprog:lb',            'lb must have 2 entries (one per variable); it has 3.'
  @() intlinprog([1 1], [], [], [], [], [], [], [1 -Inf]),       'intlinprog:ub',            'ub(2) is -Inf.'
  @() intlinprog([1 1], [], [], [], [], [], [0 3], [1 1]),       'intlinprog:bounds',        'lb(2) = 3 is above ub(2) = 1.'
  @() intlinprog([1 1], [], [], [], [], [], [], [], [1 Inf]),    'intlinprog:x0',            'x0(2) is Inf.'
  @() intlinprog(1, [], [], [], [], [], 0, 1, [], 5),            'intlinprog:options',       'options must come from optimoptions, optimset or struct(...).'
  @() intlinprog(1, [], [], [], [], [], 0, 1, [], struct('MaxTme', 1)),   'intlinprog:unknownOption',  'Unknown option ''MaxTme''.'
  @() intlinprog(1, [], [], [], [], [], 0, 1, [], struct('Heuristics', 'none')),  'intlinprog:unsupportedOption',  'Option ''Heuristics'' is not supported: CBC makes that choice itself.'
  @() intlinprog(1, [], [], [], [], [], 0, 1, [], struct('Display', 'loud')),    'intlinprog:options',  'Option Display must be ''off'', ''none'', ''final'' or ''iter''; it is ''loud''.'
  @() intlinprog(1, [], [], [], [], [], 0, 1, [], struct('MaxNodes', 2.5)),      'intlinprog:options',  'Option MaxNodes must be a positive integer.'
  @() intlinprog(struct('f', 1, 'Ain', 1)),                     'intlinprog:problem',       'problem has an unknown field ''Ain''; it takes f, intcon, Aineq, bineq, Aeq, beq, lb, ub, x0, options and solver.'
  @() intlinprog([], [], [], []),                                'intlinprog:f',             'f is empty and no other argument gives the number of variables.'
};
for i = 1:rows (bad)
  [call, id, text] = bad{i, :};
  out = '';
  err = [];
  try
    out = evalc ('call ();');
  catch err
  end
  assert (~isempty (err), 'case %d raised no error', i);
  assert (err.identifier, id);
  assert (err.message, ['intlinprog: ' text]);
  assert (out, '');
end
% Older option names, optimset-style empty fields and case do not matter.
x = intlinprog (f, 1:3, A, b, [], [], zeros (3, 1), [], [], ...
                struct ('display', 'off', 'TolGapRel', 0, 'MaxIter', [], 'maxtime', 30));
assert (x, [2; 0; 1]);

% Display: nothing with 'off'; the outcome with 'final'.
out = evalc ('intlinprog (f, 1:3, A, b, [], [], zeros (3, 1), [], [], quiet);');
assert (out, '');
out = evalc ('[~, ~, ~, o] = intlinprog (f, 1:3, A, b, [], [], zeros (3, 1), [], [], struct (''Display'', ''final''));');
assert (out, [o.message "\n"]);

% A hard model (markshare1: CBC runs for hours): a 2-second MaxTime returns the incumbent,
% checked here against the rows, with a positive gap.
args = readmps (fullfile (data, 'miplib-hard', 'markshare1.mps.gz'));
[mf, mi, mA, mb, mAeq, mbeq, mlb, mub] = intlinprog_form (args);
feasible = @(x) all (mA * x <= mb + 1e-6) && all (abs (mAeq * x - mbeq) <= 1e-6) && ...
                all (x >= mlb - 1e-9) && all (x <= mub + 1e-9) && all (x(mi) == round (x(mi)));
t0 = tic;
[x, fval, exitflag, output] = intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, [], ...
                                          struct ('MaxTime', 2, 'Display', 'off'));
took = toc (t0);
assert (exitflag == 2, output.message);
assert (feasible (x));
assert (fval, mf' * x, 1e-9);
assert (output.relativegap > 0 && output.absolutegap > 0);
assert (output.bestbound <= fval);
assert (output.numnodes >= 0 && output.numfeaspoints >= 1);
assert (took < 4, 'MaxTime 2 took %.2f s', took);
assert (~isempty (strfind (output.message, 'MaxTime')));

% x0: from the root alone (MaxNodes 1) the search keeps a start that good, full or partial
% (NaN for the continuous columns, which the solver fills in).
start = x;
[x, fval2, exitflag] = intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, start, ...
                                   struct ('MaxNodes', 1, 'Display', 'off'));
assert (exitflag, 2);
assert (fval2 <= fval + 1e-9);
partial = nan (size (start));
partial(mi) = start(mi);
[x, fval3] = intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, partial, ...
                         struct ('MaxNodes', 1, 'Display', 'off'));
assert (fval3 <= fval + 1e-9);
assert (feasible (x));

% Display 'iter': progress lines while the search runs, then the outcome.
out = evalc ('intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, [], struct (''MaxTime'', 2.5));');
lines = strsplit (strtrim (out), "\n");
assert (~isempty (strfind (lines{1}, 'incumbent')), out);
assert (numel (lines) >= 3 && numel (lines) <= 6, out);
assert (~isempty (strfind (lines{end}, 'MaxTime')), out);

% Ctrl-C (SIGINT to this process) stops the search within about a second; the call returns
% the incumbent, and the next calls (intlinprog and korvane) work.
system (sprintf ('(sleep 1.5; kill -INT %d) &', getpid ()));
t0 = tic;
[x, fval, exitflag, output] = intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, [], ...
                                          struct ('MaxTime', 60, 'Display', 'off'));
took = toc (t0);
assert (exitflag == 2, output.message);
assert (feasible (x));
assert (~isempty (strfind (output.message, 'interrupted')), output.message);
assert (took < 4, 'the interrupted call took %.2f s', took);
[x, ~, exitflag] = intlinprog (problem);
assert (exitflag, 1);
assert (x, [2; 0; 1]);
[x, ~, ~, status] = korvane (-1, -f, A, b, ['L'; 'L'; 'L'], zeros (3, 1), [], [], ['I'; 'I'; 'I'], [], [], 0);
assert (status, 101);

% Ctrl-C while progress lines are printed: the lines stop, the call still returns its point.
system (sprintf ('(sleep 1.5; kill -INT %d) &', getpid ()));
out = evalc ('[x, ~, exitflag, output] = intlinprog (mf, mi, mA, mb, mAeq, mbeq, mlb, mub, [], struct (''MaxTime'', 60));');
assert (exitflag == 2, output.message);
assert (~isempty (strfind (out, 'interrupted')), out);

% Many calls hold nothing: no file descriptor, no memory growth to speak of (resident
% figures mean nothing under a sanitizer's allocator).
% Listed from inside: a shell's listing can catch a pipe end of its own start still open.
openfiles = @() setdiff (readdir ('/proc/self/fd'), {'.', '..'});
rss = @() str2double (regexp (fileread ('/proc/self/status'), 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
sanitized = ~isempty (strfind (getenv ('LD_PRELOAD'), 'asan'));
for i = 1:50
  intlinprog (problem);
end
fds = openfiles ();
kb = rss ();
for i = 1:500
  [x, ~, exitflag] = intlinprog (problem);
  assert (exitflag, 1);
end
assert (openfiles (), fds);
assert (sanitized || rss () - kb < 20000, 'VmRSS grew by %d kB over 500 calls', rss () - kb);
