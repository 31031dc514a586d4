function bench_milp_summary (dir, optimal_csv, tl)
  % bench_milp_summary (dir, optimal_csv): Markdown tables from the CSV files that run.sh
  % leaves in dir. Times are medians over the runs of a model; a model that did not reach
  % its published optimum (relative 1e-5) within the limit tl is marked and counts with the
  % time it took in the shifted geometric means (shift 1 s); a crash counts as tl.
  [names, best] = read_optimal (optimal_csv);
  k = read_runs (fullfile (dir, 'korvane.csv'), '%s %s %f %f %f %f %f %f', 'korvane');
  c = read_runs (fullfile (dir, 'cbc.csv'), '%s %s %f %f %f %s %f', 'cbc');
  g = read_runs (fullfile (dir, 'glpk.csv'), '%s %s %f %f %f %s %f', 'glpk');
  models = unique ([k.model; c.model; g.model], 'stable');
  if (! isempty (k.label)) label = k.label{1}; elseif (! isempty (c.label)) label = c.label{1}; else label = '?'; end

  printf ('korvane options: %s\n\n', label);
  printf ('| model | korvane s | cbc s | glpk s | korvane | cbc | glpk | korvane outside CBC s | outside / solve |\n');
  printf ('|---|---:|---:|---:|:-:|:-:|:-:|---:|---:|\n');
  T = nan (numel (models), 3);
  reached = false (numel (models), 3);
  crashed = false (numel (models), 1);
  for i = 1:numel (models)
    m = models{i};
    opt = best(strcmp (names, m));
    [T(i,1), reached(i,1), tk, ok1, out, drv] = per_model (k, m, opt, tl);
    [T(i,2), reached(i,2), tc, ok2] = per_model (c, m, opt, tl);
    [T(i,3), reached(i,3), tg, ok3] = per_model (g, m, opt, tl);
    crashed(i) = strcmp (tk, 'crash') || strncmp (tk, 'crash ', 6);
    pct = '';
    if (! isnan (out))
      pct = sprintf ('%.2f%%', 100 * out / drv);
      if (drv <= 0.1) pct = [pct ' (solve <= 0.1 s)']; end
    end
    printf ('| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n', m, tk, tc, tg, ok1, ok2, ok3, ...
            num_or_dash (out, '%.4f'), pct);
  end
  printf ('\n');
  sgm = @(t) exp (mean (log (t + 1))) - 1;
  pairs = {1, 2, 'korvane/cbc'; 1, 3, 'korvane/glpk'};
  for p = 1:rows (pairs)
    a = pairs{p,1}; b = pairs{p,2};
    both = ! isnan (T(:,a)) & ! isnan (T(:,b));
    if (any (both))
      printf ('- shifted geometric mean (shift 1 s) %s: %.3f over %d models (%.3f s / %.3f s)\n', ...
              pairs{p,3}, sgm (T(both,a)) / sgm (T(both,b)), sum (both), sgm (T(both,a)), sgm (T(both,b)));
      if (any (crashed & both))
        both = both & ! crashed;
        printf ('  - without the %d models korvane crashed on: %.3f over %d models\n', ...
                sum (crashed), sgm (T(both,a)) / sgm (T(both,b)), sum (both));
      end
    end
  end
  solvers = {'korvane', 'cbc', 'glpk'};
  for s = 1:3
    have = ! isnan (T(:,s));
    if (any (have))
      printf ('- %s reached the published optimum on %d of %d models\n', solvers{s}, ...
              sum (reached(have,s)), sum (have));
    end
  end
end

function [names, best] = read_optimal (file)
  fid = fopen (file, 'r');
  fgetl (fid);
  C = textscan (fid, '%s %f %f %f %f', 'Delimiter', ',');
  fclose (fid);
  names = C{1}; best = C{5};
end

function r = read_runs (file, fmt, kind)
  r = struct ('label', {{}}, 'model', {{}}, 'time', [], 'status', {{}}, 'obj', [], 'driver', []);
  if (! exist (file, 'file'))
    return;
  end
  fid = fopen (file, 'r');
  fgetl (fid);
  C = textscan (fid, fmt, 'Delimiter', ',');
  fclose (fid);
  r.label = C{1}; r.model = C{2}; r.time = C{4};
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
  end
end

function [t, ok, ttxt, oktxt, out, drv] = per_model (r, m, opt, tl)
  t = NaN; ok = false; ttxt = '-'; oktxt = '-'; out = NaN; drv = NaN;
  sel = find (strcmp (r.model, m));
  if (isempty (sel))
    return;
  end
  st = cellfun (@outcome, r.status(sel), 'UniformOutput', false);
  tol = 1e-5 * max (1, abs (opt));
  runs_ok = strcmp (st, 'optimal') & abs (r.obj(sel) - opt) <= tol;
  ok = all (runs_ok);
  crashed = any (strcmp (st, 'crashed'));
  if (crashed)
    t = tl; ttxt = 'crash';
  else
    t = median (r.time(sel));
    ttxt = sprintf ('%.3f', t);
  end
  if (numel (sel) > 1) ttxt = sprintf ('%s (x%d)', ttxt, numel (sel)); end
  if (ok)
    oktxt = 'yes';
  else
    j = find (! runs_ok, 1);
    if (strcmp (st{j}, 'optimal'))
      oktxt = sprintf ('no: %.10g', r.obj(sel(j)));
    else
      oktxt = ['no: ' st{j}];
    end
  end
  if (! isempty (r.driver) && all (! isnan (r.driver(sel))))
    drv = median (r.driver(sel));
    out = median (r.time(sel) - r.driver(sel));
  end
end

function s = outcome (status)
  % korvane's status codes and the peers' words on one scale.
  if (isnumeric (status))
    switch (status)
      case {101, 102}, s = 'optimal';
      case {107, 108}, s = 'time-out';
      case -1, s = 'crashed';
      otherwise, s = sprintf ('status %d', status);
    end
  else
    s = strrep (status, 'timelimit', 'time-out');
  end
end

function s = num_or_dash (v, fmt)
  if (isnan (v)) s = '-'; else s = sprintf (fmt, v); end
end
