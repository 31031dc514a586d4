% korvane against GLPK (Octave's glpk) on random small MILPs: every row type (R with both
% signs of its range), C, I and B columns, finite and infinite bounds, both senses, with and
% without a start. Objectives agree; x keeps bounds, types and rows; slacks follow the
% library's convention (rhs - a*x, and a*x - rhs for R rows).
rand('seed', 20240611);
tol = 1e-6;
solved = 0;
for trial = 1:150
  n = randi(6);
  m = randi(5);
  A = round(10 * rand(m, n) - 4) .* (rand(m, n) < 0.7);
  rowtypes = 'ELGR';
  ctype = rowtypes(randi(4, m, 1))';
  coltypes = 'CIB';
  vartype = coltypes(randi(3, n, 1))';
  x0 = round(6 * rand(n, 1) - 2);          % a point that every row admits
  x0(vartype == 'B') = rand(sum(vartype == 'B'), 1) < 0.5;
  b = A * x0 + round(3 * rand(m, 1)) .* (ctype == 'L') - round(3 * rand(m, 1)) .* (ctype == 'G');
  r = round(8 * rand(m, 1) - 4) .* (ctype == 'R');
  b(ctype == 'R') = A(ctype == 'R', :) * x0 - round(r(ctype == 'R') / 2);
  lb = x0 - randi(3, n, 1);
  ub = x0 + randi(3, n, 1);
  lb(rand(n, 1) < 0.2) = -Inf;
  ub(rand(n, 1) < 0.2) = Inf;
  c = round(10 * rand(n, 1) - 5);
  sense = 2 * (rand() < 0.5) - 1;

  % The same model for GLPK: R rows as a pair of one-sided rows, B columns as integers
  % within [0, 1] and their own bounds.
  lo = b + min(r, 0);
  hi = b + max(r, 0);
  isB = vartype == 'B';
  glb = lb; gub = ub;
  glb(isB) = max(lb(isB), 0);
  gub(isB) = min(ub(isB), 1);
  if any(glb > gub)
    continue;                                % GLPK refuses crossed bounds outright
  end
  gA = []; gb = []; gc = '';
  for i = 1:m
    switch ctype(i)
      case 'E', gA = [gA; A(i, :)]; gb = [gb; b(i)]; gc = [gc 'S'];
      case 'L', gA = [gA; A(i, :)]; gb = [gb; b(i)]; gc = [gc 'U'];
      case 'G', gA = [gA; A(i, :)]; gb = [gb; b(i)]; gc = [gc 'L'];
      case 'R', gA = [gA; A(i, :); A(i, :)]; gb = [gb; lo(i); hi(i)]; gc = [gc 'LU'];
    end
  end
  gvar = vartype';
  gvar(isB) = 'I';
  param.msglev = 0;
  [gx, gf, gerr, gextra] = glpk(c, gA, gb, glb, gub, gc, gvar, sense, param);

  if rand() < 0.3
    start = randperm(n, randi(n))';
    [x, f, iter, status, slack] = korvane(sense, c, A, b, ctype, lb, ub, r, vartype, ...
                                          start, x0(start), 0);
  else
    [x, f, iter, status, slack] = korvane(sense, c, A, b, ctype, lb, ub, r, vartype);
  end

  if gerr == 0 && gextra.status == 5
    assert(status == 101 || status == 102, 'trial %d: status %d, GLPK optimal %g', trial, status, gf);
    assert(abs(f - gf) <= tol * max(1, abs(gf)), 'trial %d: objective %g, GLPK %g', trial, f, gf);
    assert(abs(f - c' * x) <= tol * max(1, abs(f)));
    assert(all(x >= glb - tol) && all(x <= gub + tol), 'trial %d: bounds', trial);
    ints = vartype ~= 'C';
    assert(all(abs(x(ints) - round(x(ints))) <= 1e-5), 'trial %d: integrality', trial);
    ax = A * x;
    expected = b - ax;
    expected(ctype == 'R') = ax(ctype == 'R') - b(ctype == 'R');
    assert(slack, expected, 1e-6);
    assert(all(abs(ax(ctype == 'E') - b(ctype == 'E')) <= tol));
    assert(all(ax(ctype == 'L') <= b(ctype == 'L') + tol) && all(ax(ctype == 'G') >= b(ctype == 'G') - tol));
    assert(all(ax(ctype == 'R') >= lo(ctype == 'R') - tol) && all(ax(ctype == 'R') <= hi(ctype == 'R') + tol));
    assert(iter >= 0 && iter == fix(iter));
    solved = solved + 1;
  elseif gerr == 0 && gextra.status == 6
    assert(any(status == [118 119]), 'trial %d: status %d, GLPK unbounded', trial, status);
  elseif gerr == 10 || (gerr == 0 && any(gextra.status == [3 4]))   % no primal feasible point
    assert(any(status == [103 119]), 'trial %d: status %d, GLPK infeasible', trial, status);
  elseif gerr == 11      % no dual feasible point: the relaxation is unbounded
    assert(any(status == [103 118 119]), 'trial %d: status %d, GLPK unbounded', trial, status);
  else
    error('trial %d: GLPK error %d status %d, korvane status %d', trial, gerr, gextra.status, status);
  end
end
assert(solved >= 100, 'only %d trials reached an optimum', solved);
