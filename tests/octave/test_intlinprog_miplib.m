% intlinprog on the twenty MIPLIB models: the published optimum each time, with a point that
% meets the model as given.
data = fullfile (getenv ('TEST_DATA'), 'miplib');
fid = fopen (fullfile (data, 'optimal.csv'));
fgetl (fid);
table = textscan (fid, '%s %f %f %f %f', 'Delimiter', ',');
fclose (fid);
[names, best] = deal (table{1}, table{5});
for i = 1:numel (names)
  args = readmps (fullfile (data, [names{i} '.mps.gz']));
  [f, intcon, A, b, Aeq, beq, lb, ub] = intlinprog_form (args);
  [x, fval, exitflag, output] = intlinprog (f, intcon, A, b, Aeq, beq, lb, ub, [], ...
                                            struct ('Display', 'off'));
  assert (exitflag == 1, '%s: %s', names{i}, output.message);
  assert (abs (fval - best(i)) <= 1e-5 * max (1, abs (best(i))), '%s: %.10g, published %.10g', ...
          names{i}, fval, best(i));
  assert (all (x(intcon) == round (x(intcon))), '%s: x(intcon) not integral', names{i});
  assert (output.constrviolation <= 1e-5 * max (1, norm (x, Inf)), '%s: violation %g', ...
          names{i}, output.constrviolation);
  printf ('%-9s %14.6f  %6.2f s  %d nodes\n', names{i}, fval, output.time, output.numnodes);
end
