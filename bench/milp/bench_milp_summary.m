function bench_milp_summary (dir, optimal_csv, tl)
  % bench_milp_summary (dir, optimal_csv, tl): Markdown tables from the CSV files that run.sh
  % leaves in dir. A model counts as solved by a solver when every run of it ended optimal
  % within tl seconds at the best known objective (relative 1e-4: the gap korvane and HiGHS stop
  % at by default); without a known objective,
  % when the solver's optimum agrees with every other solver's. Times are medians over the
  % runs; an unsolved model counts as tl in the shifted geometric means (shift 10 s).
  [names, best] = read_optimal (optimal_csv);
  solvers = {'korvane', 'cbc', 'glpk', 'highs'};
  R = {read_runs(fullfile (dir, 'korvane.csv'), '%s %s %f %f %f %f %f %f', 'korvane'), ...
       read_runs(fullfile (dir, 'cbc.csv'), '%s %s %f %f %f %s %f', 'cbc'), ...
       read_runs(fullfile (dir, 'glpk.csv'), '%s %s %f %f %f %s %f', 'glpk'), ...
       read_runs(fullfile (dir, 'highs.csv'), '%s %s %f %f %s %f', 'highs')};
  present = cellfun (@(r) ! isempty (r.model), R);
  models = {};
  for s = find (present)
    models = [models; R{s}.model];
  end
  models = sort (unique (models));
  S = find (present);
  nm = numel (models);
  T = nan (nm, 4);          % time in the means: the median, or tl when unsolved
  solved = false (nm, 4);
  wrong = false (nm, 4);
  cell_text = repmat ({'-'}, nm, 4);
  out = nan (nm, 1); drv = nan (nm, 1);
  for i = 1:nm
    m = models{i};
    opt = best(strcmp (names, m));
    if (isempty (opt) || isnan (opt))
      opt = agreed_optimum (R(S), m);
    end
    for s = S
      [t, ok, bad, txt, o, d] = per_model (R{s}, m, opt, tl);
      if (isnan (t)) continue; end
      solved(i,s) = ok; wrong(i,s) = bad; cell_text{i,s} = txt;
      T(i,s) = ifelse (ok, min (t, tl), tl);
      if (s == 1) out(i) = o; drv(i) = d; end
    end
  end

  printf ('| model |');
  printf (' %s s |', solvers{S});
  peers = S(S != 1);
  if (present(1))
    printf (' korvane/%s |', solvers{peers});
    printf (' outside CBC s | outside / solve |');
  end
  printf ('\n|---|');
  printf (repmat ('---:|', 1, numel (S) + numel (peers)));
  if (present(1)) printf ('---:|---:|'); end
  printf ('\n');
  for i = 1:nm
    printf ('| %s |', models{i});
    printf (' %s |', cell_text{i,S});
    if (present(1))
      for s = peers
        printf (' %s |', ratio_text (T(i,1), T(i,s), solved(i,1), solved(i,s)));
      end
      pct = '-';
      if (! isnan (out(i)) && drv(i) > 0)
        pct = sprintf ('%.2f%%', 100 * out(i) / drv(i));
      end
      printf (' %s | %s |', num_or_dash (out(i), '%.4f'), pct);
    end
    printf ('\n');
  end
  printf ('\n');

  sgm = @(t) exp (mean (log (t + 10))) - 10;
  have = all (! isnan (T(:,S)), 2);
  printf ('Over the %d models that every solver ran (unsolved: %g s; shift 10 s):\n\n', sum (have), tl);
  printf ('| solver | solved and correct | wrong answers | shifted geometric mean s | korvane / solver |\n');
  printf ('|---|---:|---:|---:|---:|\n');
  g = nan (1, 4);
  for s = S
    g(s) = sgm (T(have,s));
  end
  for s = S
    printf ('| %s | %d of %d | %d | %.3f | %s |\n', solvers{s}, sum (solved(have,s)), sum (have), ...
            sum (wrong(have,s)), g(s), ifelse (present(1), sprintf ('%.3f', g(1) / g(s)), '-'));
  end
  if (present(1) && ! isempty (peers))
    [~, k] = min (g(peers));
    bp = peers(k);
    printf ('\n- best peer by shifted geometric mean: %s; korvane/%s %.3f\n', solvers{bp}, ...
            solvers{bp}, g(1) / g(bp));
    most = max (sum (solved(have,peers), 1));
    printf ('- korvane solved %d, the most any peer solved %d\n', sum (solved(have,1)), most);
    big = have & drv > 1;
    if (any (big & ! isnan (out)))
      printf ('- korvane outside CBC (solves over 1 s): at most %.2f%% of the solve, %.4f s\n', ...
              100 * max (out(big) ./ drv(big)), max (out(big)));
    end
    if (any (! isnan (out)))
      printf ('- korvane outside CBC, every model: at most %.4f s\n', max (out(! isnan (out))));
    end
  end
  for s = S
    for i = find (wrong(:,s))'
      printf ('- WRONG: %s on %s: %s\n', solvers{s}, models{i}, cell_text{i,s});
    end
  end
end

function v = ifelse (c, a, b)
  if (c) v = a; else v = b; end
end

function [names, best] = read_optimal (file)
  fid = fopen (file, 'r');
  fgetl (fid);
  C = textscan (fid, '%s %f', 'Delimiter', ',');
  fclose (fid);
  names = C{1}; best = C{2};
end

function r = read_runs (file, fmt, kind)
  r = struct ('model', {{}}, 'time', [], 'status', {{}}, 'obj', [], 'driver', []);
  if (! exist (file, 'file'))
    return;
  end
  fid = fopen (file, 'r');
  fgetl (fid);
  C = textscan (fid, fmt, 'Delimiter', ',');
  fclose (fid);
  r.model = C{2}; r.time = C{4};
  switch (kind)
    case 'korvane'   % label,model,rep,time,driver,outside,status,obj
      r.driver = C{5}; r.status = num2cell (C{7}); r.obj = C{8};
    case 'cbc'       % label,model,rep,wall,cbc_wall,status,obj
      % The time in CBC's driver is compared (process start-up and exit are not
      % korvane's concern); the process wall stays in cbc.csv.
      use = ! isnan (C{5});
      r.time(use) = C{5}(use);
      r.status = C{6}; r.obj = C{7};
    case 'glpk'      % label,model,rep,time,errnum,status,obj
      r.status = C{6}; r.obj = C{7};
    case 'highs'     % label,model,rep,time,status,obj
      r.status = C{5}; r.obj = C{6};
  end
end

function opt = agreed_optimum (R, m)
  % Without a published objective: the optimum every solver that claims one agrees on.
  v = [];
  for s = 1:numel (R)
    sel = find (strcmp (R{s}.model, m));
    for j = sel(:)'
      if (strcmp (outcome (R{s}.status{j}), 'optimal')) v(end+1) = R{s}.obj(j); end
    end
  end
  opt = NaN;
  if (! isempty (v) && max (v) - min (v) <= 1e-5 * max (1, max (abs (v))))
    opt = median (v);
  end
end

function [t, ok, bad, txt, out, drv] = per_model (r, m, opt, tl)
  t = NaN; ok = false; bad = false; txt = '-'; out = NaN; drv = NaN;
  sel = find (strcmp (r.model, m));
  if (isempty (sel))
    return;
  end
  st = cellfun (@outcome, r.status(sel), 'UniformOutput', false);
  tol = 1e-4 * max (1, abs (opt));
  claimed = strcmp (st, 'optimal');
  right = claimed & abs (r.obj(sel) - opt) <= tol;
  if (any (strcmp (st, 'crashed')))
    t = tl;
  else
    t = median (r.time(sel));
  end
  ok = all (right) && t <= tl;
  bad = any (claimed & ! right) && ! isnan (opt);
  txt = sprintf ('%.2f', t);
  if (numel (sel) > 1) txt = sprintf ('%s (x%d)', txt, numel (sel)); end
  if (bad)
    j = find (claimed & ! right, 1);
    txt = sprintf ('%s WRONG %.10g', txt, r.obj(sel(j)));
  elseif (! ok)
    j = find (! right, 1);
    if (isempty (j)) txt = [txt ' late'];
    elseif (isnan (opt) && claimed(j)) txt = [txt ' disputed'];
    else txt = [txt ' ' st{j}]; end
  end
  if (! isempty (r.driver) && all (! isnan (r.driver(sel))))
    drv = median (r.driver(sel));
    out = median (r.time(sel) - r.driver(sel));
  end
end

function s = ratio_text (a, b, oka, okb)
  s = sprintf ('%.2f', a / b);
  if (! oka && okb) s = ['>' s]; elseif (oka && ! okb) s = ['<' s]; elseif (! oka) s = '-'; end
end

function s = outcome (status)
  % korvane's status codes and the peers' words on one scale.
  if (isnumeric (status))
    switch (status)
      case {101, 102}, s = 'optimal';
      case {107, 108}, s = 't/o';
      case -1, s = 'crashed';
      otherwise, s = sprintf ('status %d', status);
    end
  else
    s = strrep (status, 'timelimit', 't/o');
  end
end

function s = num_or_dash (v, fmt)
  if (isnan (v)) s = '-'; else s = sprintf (fmt, v); end
end
