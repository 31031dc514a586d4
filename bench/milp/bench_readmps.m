function args = bench_readmps (file)
  % args = bench_readmps (file): korvane's first nine inputs for a fixed-MPS model
  % ({PTYPE, C, A, B, CTYPE, LB, UB, RANGEVAR, VARTYPE}), read by whitespace fields.
  % The harness's own stand-in for readmps, used only when readmps is not on the path;
  % good enough for the MIPLIB files here (names without blanks, one N row, minimisation).
  % Vectorised over lines: a line-by-line loop takes half a minute on 10teams.
  if (numel (file) > 3 && strcmp (file(end-2:end), '.gz'))
    [rc, text] = system (sprintf ('gzip -dc ''%s''', file));
    if (rc != 0)
      error ('bench_readmps: cannot read %s', file);
    end
  else
    text = fileread (file);
  end
  lines = strsplit (strrep (text, "\r", ''), "\n");
  lines = lines(! cellfun (@isempty, lines));
  lines = lines(cellfun (@(s) s(1) != '*', lines));
  header = cellfun (@(s) s(1) != ' ' && s(1) != "\t", lines);
  hdr = find (header);
  names = cellfun (@(s) strtok (s), lines(hdr), 'UniformOutput', false);
  stop = hdr(find (strcmp (names, 'ENDATA'), 1));
  if (isempty (stop))
    stop = numel (lines) + 1;
  end
  function tok = block (name)
    k = find (strcmp (names, name), 1);
    tok = {};
    if (! isempty (k) && hdr(k) < stop)
      last = min ([hdr(hdr > hdr(k)), stop]) - 1;
      tok = regexp (lines(hdr(k)+1:last), '\S+', 'match');
    end
  end

  % Rows: the first N row is the objective, other N rows are dropped.
  rt = block ('ROWS');
  rt = vertcat (rt{:});
  isobj = strcmp (rt(:,1), 'N');
  objname = rt{find (isobj, 1), 2};
  rownames = rt(! isobj, 2);
  ctype = char (rt(! isobj, 1));
  m = numel (rownames);

  % Columns, with the integer state of MARKER blocks.
  ct = block ('COLUMNS');
  ntok = cellfun (@numel, ct);
  marker = false (size (ct));
  marker(ntok >= 3) = cellfun (@(t) strcmp (t{2}, '''MARKER'''), ct(ntok >= 3));
  inint = false (size (ct));
  state = false; from = 1;
  for k = find (marker)
    inint(from:k) = state;
    state = strcmp (ct{k}{3}, '''INTORG''');
    from = k + 1;
  end
  inint(from:end) = state;
  ct = ct(! marker); inint = inint(! marker); ntok = ntok(! marker);
  colname = cellfun (@(t) t{1}, ct, 'UniformOutput', false);
  [u, first, j] = unique (colname, 'first');
  [~, order] = sort (first);
  rank(order) = 1:numel (order);
  colOfLine = rank(j);
  n = numel (u);
  isint = false (n, 1);
  isint(colOfLine) = inint;
  two = ntok >= 5;
  pr = [cellfun(@(t) t{2}, ct, 'UniformOutput', false), ...
        cellfun(@(t) t{4}, ct(two), 'UniformOutput', false)];
  pv = str2double ([cellfun(@(t) t{3}, ct, 'UniformOutput', false), ...
                    cellfun(@(t) t{5}, ct(two), 'UniformOutput', false)]);
  pc = [colOfLine, colOfLine(two)];
  cost = zeros (n, 1);
  o = strcmp (pr, objname);
  cost(pc(o)) = pv(o);
  [ok, ri] = ismember (pr, rownames);
  A = sparse (ri(ok), pc(ok), pv(ok), m, n);

  % Right-hand sides and ranges; the set name may be left out.
  function [idx, val] = pairs (tok)
    idx = []; val = [];
    if (isempty (tok)) return; end
    nt = cellfun (@numel, tok);
    keys = {}; vals = {};
    for odd = [0 1]
      sel = mod (nt, 2) == odd;
      s0 = 1 + odd;
      for p = s0:2:max ([nt(sel), 0]) - 1
        has = sel & nt >= p + 1;
        keys = [keys, cellfun(@(t) t{p}, tok(has), 'UniformOutput', false)];
        vals = [vals, cellfun(@(t) t{p+1}, tok(has), 'UniformOutput', false)];
      end
    end
    [ok2, idx] = ismember (keys, rownames);
    idx = idx(ok2); val = str2double (vals(ok2));
  end
  rhs = zeros (m, 1);
  [idx, val] = pairs (block ('RHS'));
  rhs(idx) = val;
  rngval = zeros (m, 1);
  [idx, val] = pairs (block ('RANGES'));
  for q = 1:numel (idx)
    i = idx(q); r = val(q);
    switch (ctype(i))
      case 'E'
        rngval(i) = r;          % the sign picks the side, as korvane's R rows do
      case 'L'
        rhs(i) = rhs(i) - abs (r); rngval(i) = abs (r);
      case 'G'
        rngval(i) = abs (r);
    end
    ctype(i) = 'R';
  end

  % Bounds.
  lb = zeros (n, 1); ub = inf (n, 1);
  hasbound = false (n, 1);
  colmap = containers.Map (u(order), num2cell (1:n));
  for t = block ('BOUNDS')
    t = t{1};
    type = t{1};
    if (any (strcmp (type, {'UP', 'LO', 'FX', 'UI', 'LI'})) || numel (t) == 4)
      name = t{end-1}; v = str2double (t{end});
    else
      name = t{end};
    end
    c = colmap(name);
    hasbound(c) = true;
    switch (type)
      case 'UP', ub(c) = v;
      case 'UI', ub(c) = v; isint(c) = true;
      case 'LO', lb(c) = v;
      case 'LI', lb(c) = v; isint(c) = true;
      case 'FX', lb(c) = v; ub(c) = v;
      case 'FR', lb(c) = -Inf;
      case 'MI', lb(c) = -Inf;
      case 'PL', ub(c) = Inf;
      case 'BV', lb(c) = 0; ub(c) = 1; isint(c) = true;
    end
  end
  % Integer columns of a MARKER block with no bounds at all are 0/1.
  ub(isint & ! hasbound) = 1;

  vartype = repmat ('C', n, 1);
  vartype(isint) = 'I';
  args = {1, cost, A, rhs, ctype, lb, ub, rngval, vartype};
end
