function bench_milp (cfg)
  % bench_milp (cfg): time korvane and glpk on cfg.models and append one CSV row per run
  % to cfg.out/korvane.csv and cfg.out/glpk.csv. Called by run.sh, which sets the fields:
  % models, files (their paths), tl (seconds), reps, fast (repeat only runs faster than this), out,
  % label, kint/kdbl (extra korvane OPTIONS rows), timesfile (CBC driver times from the
  % preloaded shim), solvers.
  korv = any (strcmp (cfg.solvers, 'korvane'));
  glp = any (strcmp (cfg.solvers, 'glpk'));
  if (korv)
    fk = open_csv (fullfile (cfg.out, 'korvane.csv'), ...
                   'label,model,rep,time,driver,outside,status,obj');
  end
  if (glp)
    fg = open_csv (fullfile (cfg.out, 'glpk.csv'), 'label,model,rep,time,errnum,status,obj');
  end
  reader = @bench_readmps;
  if (exist ('readmps') >= 2)
    reader = @readmps;
  end
  opts.double = [1039 cfg.tl; cfg.kdbl];
  if (! isempty (cfg.kint))
    opts.int = cfg.kint;
  end

  if (korv)
    % The first call loads the plug-in and CBC's libraries: keep that out of the times.
    t0 = tic;
    korvane (1, 1, 1, 1, 'G', 0, 10, [], 'C', [], [], 0, 0);
    fprintf (stderr, 'korvane first call (loads the plug-in): %.3f s\n', toc (t0));
  end
  for mi = 1:numel (cfg.models)
    name = cfg.models{mi};
    args = reader (cfg.files{mi});
    if (korv)
      for r = 1:cfg.reps
        before = driver_lines (cfg.timesfile);
        t0 = tic;
        [~, f, ~, st] = korvane (args{:}, [], [], 0, 0, opts);
        t = toc (t0);
        d = last_driver_time (cfg.timesfile, before);
        fprintf (fk, '%s,%s,%d,%.6f,%.6f,%.6f,%d,%.12g\n', cfg.label, name, r, t, d, t - d, st, f);
        fflush (fk);
        if (t >= cfg.fast) break; end
      end
      fprintf (stderr, 'korvane %s: %.3f s status %d obj %.10g (outside CBC %.4f s)\n', ...
               name, t, st, f, t - d);
    end
    if (glp)
      [c, A, b, lb, ub, ctype, vartype] = glpk_form (args);
      param.msglev = 0;
      param.tmlim = round (cfg.tl * 1000);     % milliseconds
      for r = 1:cfg.reps
        t0 = tic;
        [~, f, err, extra] = glpk (c, A, b, lb, ub, ctype, vartype, 1, param);
        t = toc (t0);
        if (isempty (f) || isna (f))
          f = NaN;
        end
        if (err == 0 && extra.status == 5)
          st = 'optimal';
        elseif (err == 9)
          st = 'timelimit';
        else
          st = sprintf ('error%d/status%d', err, extra.status);
        end
        fprintf (fg, '%s,%s,%d,%.6f,%d,%s,%.12g\n', cfg.label, name, r, t, err, st, f);
        fflush (fg);
        if (t >= cfg.fast) break; end
      end
      fprintf (stderr, 'glpk    %s: %.3f s %s obj %.10g\n', name, t, st, f);
    end
  end
  if (korv) fclose (fk); end
  if (glp) fclose (fg); end
end

function fid = open_csv (path, header)
  fresh = ! exist (path, 'file');
  fid = fopen (path, 'a');
  if (fresh)
    fprintf (fid, '%s\n', header);
  end
end

function n = driver_lines (file)
  n = 0;
  if (exist (file, 'file'))
    n = numel (load_times (file));
  end
end

function t = last_driver_time (file, before)
  % NaN when the shim is not preloaded or the call did not reach CBC.
  t = NaN;
  if (exist (file, 'file'))
    v = load_times (file);
    if (numel (v) > before)
      t = sum (v(before+1:end));
    end
  end
end

function v = load_times (file)
  fid = fopen (file, 'r');
  v = fscanf (fid, '%f');
  fclose (fid);
end

function [c, A, b, lb, ub, ctype, vartype] = glpk_form (args)
  % korvane's row letters to glpk's (U <=, L >=, S =); a ranged row becomes two rows.
  [~, c, A, b, rs, lb, ub, rng, vt] = args{:};
  rs = rs(:);
  ctype = repmat ('U', size (rs));
  ctype(rs == 'G') = 'L';
  ctype(rs == 'E') = 'S';
  R = find (rs == 'R');
  if (! isempty (R))
    lo = b(R) + min (rng(R), 0);
    hi = b(R) + max (rng(R), 0);
    b(R) = lo;
    ctype(R) = 'L';
    A = [A; A(R,:)];
    b = [b; hi];
    ctype = [ctype; repmat('U', numel (R), 1)];
  end
  vartype = vt(:);
  bin = vartype == 'B';
  lb(bin) = 0;
  ub(bin) = 1;
  vartype(bin) = 'I';
end
