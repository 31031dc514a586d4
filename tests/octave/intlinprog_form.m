function [f, intcon, A, b, Aeq, beq, lb, ub] = intlinprog_form (args)
  % readmps's korvane arguments as intlinprog's: L rows as they are, G rows negated, E rows
  % to Aeq, an R row as two rows; B columns integer within [0, 1].
  [ptype, c, K, rhs, rs, lb, ub, rng, vt] = args{:};
  f = ptype * c;
  rs = rs(:);
  L = rs == 'L';
  G = rs == 'G';
  E = rs == 'E';
  R = find (rs == 'R');
  lo = rhs(R) + min (rng(R), 0);
  hi = rhs(R) + max (rng(R), 0);
  A = [K(L,:); -K(G,:); K(R,:); -K(R,:)];
  b = [rhs(L); -rhs(G); hi; -lo];
  Aeq = K(E,:);
  beq = rhs(E);
  vt = vt(:);
  intcon = find (vt == 'I' | vt == 'B');
  lb(vt == 'B') = max (lb(vt == 'B'), 0);
  ub(vt == 'B') = min (ub(vt == 'B'), 1);
end
