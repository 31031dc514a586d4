% A model from a file: reads examples/data/capital_budget.mps with readmps and solves it with
% korvane. The model picks projects under two yearly budgets and a staff limit (with new
% hires at a cost); it uses OBJSENSE MAX, integer markers, bounds and two ranged rows.
%
% Run: octave examples/mps_model.m (after a build), or call it with the plug-ins on the path.
% Any other MPS file works the same way: args = readmps ('model.mps.gz').

here = fileparts (mfilename ('fullpath'));
if (exist ('readmps') ~= 3 || exist ('korvane') ~= 3)
  addpath (fullfile (here, '..', 'build', 'mex'));
end

[args, objconst] = readmps (fullfile (here, 'data', 'capital_budget.mps'));
[ptype, c, A, b, ctype, lb, ub, rangevar, vartype] = args{:};
sense = {'maximise', '', 'minimise'};
printf ('capital_budget.mps: %d rows, %d columns (%d integer), %d nonzeros, %s\n', ...
        rows (A), columns (A), sum (vartype ~= 'C'), nnz (A), sense{ptype + 2});

[x, f, ~, status] = korvane (args{:});
if (status ~= 101 && status ~= 102)
  error ('mps_model: no optimal solution, solver status %d', status);
end

names = {'P1', 'P2', 'P3', 'P4', 'P5', 'P6', 'HIRE'};
printf ('solver status %d, net present value %g\n', status, f + objconst);
printf ('  chosen projects: %s\n', strjoin (names(find (round (x(1:6))))', ', '));
printf ('  new hires: %d\n', round (x(7)));
rownames = {'YEAR1', 'YEAR2', 'ONEOF', 'STAFF', 'LEAD', 'TRAIN'};
activity = A * x;
for i = 1:rows (A)
  switch (ctype(i))
    case 'E', range = [b(i), b(i)];
    case 'L', range = [-Inf, b(i)];
    case 'G', range = [b(i), Inf];
    case 'R', range = [b(i), b(i) + rangevar(i)];
  end
  printf ('  %-6s %s row: %5g in [%g, %g]\n', rownames{i}, ctype(i), activity(i), range);
end
