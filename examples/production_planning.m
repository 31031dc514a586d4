% Production planning: a workshop chooses how many chairs, tables, desks and shelves to make
% this week. Each product earns a profit per unit but needs a one-off set-up when it is made
% at all; wood, labour and machine time are limited, and a contract asks for 5 tables.
%
%   maximise  sum(profit .* units) - sum(setup .* made)
%   subject to  use(r,:) * units <= available(r)     for wood, labour, machine time
%               units(j) <= most(j) * made(j)        no units without the set-up
%               units(2) >= 5                        the contract
%               units integer, made binary
%
% Run: octave examples/production_planning.m (after a build), or call it with korvane on the path.

if (exist ('korvane') ~= 3)
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'build', 'mex'));
end

products = {'chair', 'table', 'desk', 'shelf'};
profit = [45; 80; 110; 35];           % per unit
setup = [100; 150; 200; 50];          % once, when the product is made at all
most = [40; 25; 15; 60];              % units the week can hold of each
resources = {'wood (m)', 'labour (h)', 'machine (h)'};
use = [2 5 7 1.5;                     % per unit of each product
       3 4 6 2;
       1 2 3 0.5];
available = [120; 150; 50];

p = numel (products);
r = numel (resources);
% Columns: units 1..p, then made 1..p. Rows: resources, set-up links, contract.
A = [use,                      zeros(r, p);
     eye(p),                   -diag(most);
     [0 1 0 0],                zeros(1, p)];
b = [available; zeros(p, 1); 5];
ctype = [repmat('L', 1, r + p), 'G']';
c = [profit; -setup];
lb = zeros (2 * p, 1);
ub = [most; ones(p, 1)];
vartype = [repmat('I', 1, p), repmat('B', 1, p)]';

[x, profit_total, ~, status, slack] = korvane (-1, c, sparse (A), b, ctype, lb, ub, [], vartype);
if (status ~= 101 && status ~= 102)
  error ('production_planning: no optimal plan, solver status %d', status);
end

yes_no = {'no', 'yes'};
units = round (x(1:p));
made = round (x(p+1:end));
printf ('Production plan (solver status %d)\n\n', status);
printf ('  %-8s %6s %8s %10s\n', 'product', 'units', 'set-up', 'profit');
for j = 1:p
  printf ('  %-8s %6d %8s %10.2f\n', products{j}, units(j), yes_no{made(j) + 1}, ...
          profit(j) * units(j) - setup(j) * made(j));
end
printf ('\n  %-12s %8s %10s\n', 'resource', 'used', 'available');
for i = 1:r
  printf ('  %-12s %8.1f %10.1f\n', resources{i}, available(i) - slack(i), available(i));
end
printf ('\n  weekly profit: %.2f\n', profit_total);

