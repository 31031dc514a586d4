function bench_overhead (cfg)
  % bench_overhead (cfg): korvane's time outside CBC's driver, split into what lies before the
  % driver starts and after it ends, for each model of cfg.files (read by readmps beforehand)
  % or, with cfg.generate = [SOURCES SINKS], for a generated transportation model of
  % 2*SOURCES*SINKS nonzeros solved cfg.reps times in this one process (the first call of a
  % process is reported apart). cfg.spans is the file the preloaded timing shim appends each
  % driver run's start and end to (seconds since the epoch, as time() reads them). One CSV row
  % per call goes to cfg.out: label,model,call,total,driver,before,between,after,runs,status.
  fid = fopen (cfg.out, 'a');
  opts.double = [1039 cfg.tl];
  % Loads the plug-in and starts the solver's process: a cost no solve pays again.
  korvane (1, 1, 1, 1, 'G', 0, 10, [], 'C', [], [], 0, 0);
  if (isfield (cfg, 'generate') && ! isempty (cfg.generate))
    args = transport (cfg.generate(1), cfg.generate(2));
    name = sprintf ('transport-%dx%d', cfg.generate);
    for r = 1:cfg.reps
      one_call (fid, cfg, name, r, args, opts);
    end
  else
    for i = 1:numel (cfg.files)
      args = readmps (cfg.files{i});
      for r = 1:cfg.reps
        one_call (fid, cfg, cfg.models{i}, r, args, opts);
      end
    end
  end
  fclose (fid);
end

function one_call (fid, cfg, name, r, args, opts)
  before_lines = rows_of (cfg.spans);
  t0 = time ();
  [~, ~, ~, st] = korvane (args{:}, [], [], 0, 0, opts);
  t1 = time ();
  s = rows_of (cfg.spans);
  s = s(size (before_lines, 1)+1:end, :);
  if (isempty (s))
    s = [t1 t1];   % the call never reached CBC: all of it is outside
  end
  driver = sum (s(:,2) - s(:,1));
  between = sum (s(2:end,1) - s(1:end-1,2));
  fprintf (fid, '%s,%s,%d,%.6f,%.6f,%.6f,%.6f,%.6f,%d,%d\n', cfg.label, name, r, t1 - t0, ...
           driver, s(1,1) - t0, between, t1 - s(end,2), size (s, 1), st);
  fflush (fid);
  fprintf (stderr, '%s call %d: %.3f s, before CBC %.4f s, after %.4f s, status %d\n', ...
           name, r, t1 - t0, s(1,1) - t0, t1 - s(end,2), st);
end

function s = rows_of (file)
  s = zeros (0, 2);
  if (exist (file, 'file'))
    fid = fopen (file, 'r');
    s = fscanf (fid, '%f', [2 Inf])';
    fclose (fid);
  end
end

function args = transport (m, n)
  % Supplies at most, demands at least, integer flows on every arc: the relaxation is
  % integral, so the solve is one LP and the rest is moving the model in and the answer out.
  rand ('seed', 1);
  k = m * n;
  i = [repmat((1:m)', n, 1); m + kron((1:n)', ones (m, 1))];
  j = [(1:k)'; (1:k)'];
  A = sparse (i, j, 1, m + n, k);
  demand = floor (10 + 90 * rand (n, 1));
  supply = ceil (1.2 * sum (demand) / m) * ones (m, 1);
  c = floor (1 + 99 * rand (k, 1));
  ctype = [repmat('L', m, 1); repmat('G', n, 1)];
  args = {1, c, A, [supply; demand], ctype, zeros(k, 1), Inf(k, 1), [], repmat('I', k, 1)};
end
