function bench_intlinprog (cfg)
  % bench_intlinprog (cfg): intlinprog against korvane (the same engine through its own
  % door) and Octave's glpk() on cfg.models, in turns model by model; the order of the
  % korvane and intlinprog runs rotates every run. korvane runs twice: on the model as the
  % file has it, and on intlinprog's rows (A*x <= b with G rows negated, Aeq*x = beq, B
  % columns as integers in [0, 1]), which CBC may search along another path; the second
  % shows what intlinprog's own door costs. Fields: data, models, tl (seconds), reps,
  % glpkreps, out. Writes cfg.out/intlinprog.csv and prints the table and the time ratios.
  opts.double = [1039 cfg.tl];
  iopts = struct ('MaxTime', cfg.tl, 'Display', 'off');
  gparam = struct ('msglev', 0, 'tmlim', round (cfg.tl * 1000));
  best = published (fullfile (cfg.data, 'optimal.csv'));
  % The first calls load the plug-ins and CBC: keep that out of the times.
  korvane (1, 1, 1, 1, 'G', 0, 10, [], 'C', [], [], 0, 0);
  intlinprog (1, [], [], [], [], [], 0, 1, [], iopts);
  fid = fopen (fullfile (cfg.out, 'intlinprog.csv'), 'w');
  fprintf (fid, 'model,solver,rep,time,outcome,obj\n');
  n = numel (cfg.models);
  [tk, ti, tg, tr] = deal (nan (n, 1));
  [ok_k, ok_i, ok_g] = deal (false (n, 1));
  for mi = 1:n
    name = cfg.models{mi};
    args = readmps (fullfile (cfg.data, [name '.mps.gz']));
    [f, intcon, A, b, Aeq, beq, lb, ub] = intlinprog_form (args);
    target = best(name);
    hit = @(v) abs (v - target) <= 1e-5 * max (1, abs (target));
    K = [A; Aeq];
    senses = [repmat('L', numel (b), 1); repmat('E', numel (beq), 1)];
    types = repmat ('C', numel (f), 1);
    types(intcon) = 'I';
    [rk, ri, rr] = deal (nan (cfg.reps, 1));
    for r = 1:cfg.reps
      for who = circshift ({'korvane', 'intlinprog', 'rows'}, [0, r - 1])
        t0 = tic;
        if (strcmp (who{1}, 'korvane'))
          [~, v, ~, st] = korvane (args{:}, [], [], 0, 0, opts);
          rk(r) = toc (t0);
          ok_k(mi) = any (st == [101 102]) && hit (v);
          fprintf (fid, '%s,korvane,%d,%.6f,%d,%.12g\n', name, r, rk(r), st, v);
        elseif (strcmp (who{1}, 'rows'))
          [~, v, ~, st] = korvane (1, f, K, [b; beq], senses, lb, ub, [], types, [], [], 0, ...
                                   0, opts);
          rr(r) = toc (t0);
          fprintf (fid, '%s,korvane-rows,%d,%.6f,%d,%.12g\n', name, r, rr(r), st, v);
        else
          [~, v, flag] = intlinprog (f, intcon, A, b, Aeq, beq, lb, ub, [], iopts);
          ri(r) = toc (t0);
          ok_i(mi) = flag == 1 && hit (v);
          fprintf (fid, '%s,intlinprog,%d,%.6f,%d,%.12g\n', name, r, ri(r), flag, v);
        end
      end
    end
    [c, G, h, glb, gub, ctype, vtype] = glpk_form (f, intcon, A, b, Aeq, beq, lb, ub);
    rg = nan (cfg.glpkreps, 1);
    for r = 1:cfg.glpkreps
      t0 = tic;
      [~, v, err, extra] = glpk (c, G, h, glb, gub, ctype, vtype, 1, gparam);
      rg(r) = toc (t0);
      ok_g(mi) = err == 0 && extra.status == 5 && hit (v);
      fprintf (fid, '%s,glpk,%d,%.6f,%d,%.12g\n', name, r, rg(r), err, v);
      if (rg(r) >= cfg.tl / 2) break; end
    end
    [tk(mi), ti(mi), tg(mi), tr(mi)] = deal (median (rk), median (ri), ...
                                             median (rg(~isnan (rg))), median (rr));
  end
  fclose (fid);

  printf (['| model | korvane s | korvane, intlinprog''s rows s | intlinprog s | glpk s | ' ...
           'intlinprog/korvane | intlinprog/same rows | optimum k/i/g |\n']);
  printf ('|---|---:|---:|---:|---:|---:|---:|:-:|\n');
  yn = 'ny';
  for mi = 1:n
    printf ('| %s | %.3f | %.3f | %.3f | %.3f%s | %.3f | %.3f | %s%s%s |\n', cfg.models{mi}, ...
            tk(mi), tr(mi), ti(mi), tg(mi), ifelse (tg(mi) >= cfg.tl, ' (limit)', ''), ...
            ti(mi) / tk(mi), ti(mi) / tr(mi), yn(ok_k(mi) + 1), yn(ok_i(mi) + 1), ...
            yn(ok_g(mi) + 1));
  end
  sgm = @(t) exp (mean (log (t + 1))) - 1;   % shifted geometric mean, shift 1 s
  printf ('\n- %d models, korvane and intlinprog median of %d runs, glpk limit %g s\n', n, ...
          cfg.reps, cfg.tl);
  printf ('- shifted geometric mean (shift 1 s): korvane %.3f s, intlinprog %.3f s, glpk %.3f s\n', ...
          sgm (tk), sgm (ti), sgm (tg));
  printf ('- intlinprog/korvane %.3f (geometric mean of the per-model ratios %.3f)\n', ...
          sgm (ti) / sgm (tk), exp (mean (log (ti ./ tk))));
  printf ('- intlinprog/korvane on the same rows %.3f (per-model ratios %.3f)\n', ...
          sgm (ti) / sgm (tr), exp (mean (log (ti ./ tr))));
  printf ('- intlinprog/glpk %.3f (glpk time-limited runs count at the limit)\n', sgm (ti) / sgm (tg));
  printf ('- published optimum reached: korvane %d, intlinprog %d, glpk %d of %d\n', ...
          sum (ok_k), sum (ok_i), sum (ok_g), n);
end

function v = ifelse (c, a, b)
  if (c) v = a; else v = b; end
end

function best = published (file)
  fid = fopen (file);
  fgetl (fid);
  t = textscan (fid, '%s %f %f %f %f', 'Delimiter', ',');
  fclose (fid);
  best = containers.Map (t{1}, num2cell (t{5}));
end

function [c, G, h, lb, ub, ctype, vtype] = glpk_form (f, intcon, A, b, Aeq, beq, lb, ub)
  % intlinprog's rows as glpk's: U for A*x <= b, S for the equalities.
  c = f;
  G = [A; Aeq];
  h = [b; beq];
  ctype = [repmat('U', numel (b), 1); repmat('S', numel (beq), 1)];
  vtype = repmat ('C', numel (f), 1);
  vtype(intcon) = 'I';
end
