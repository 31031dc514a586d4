% The production plan of production_planning.m written as MATLAB users write it, with
% intlinprog: minimise the negated profit, A*x <= b only (the contract's >= row negated), the
% set-up columns as integers within [0, 1]. Then a harder model under a time limit: the best
% plan found so far comes back (exitflag 2) with the gap that is left.
%
% Run: octave examples/intlinprog_planning.m (after a build), or call it with intlinprog on
% the path.

if (exist ('intlinprog') ~= 3)
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'build', 'mex'));
end

profit = [45; 80; 110; 35];
setup = [100; 150; 200; 50];
most = [40; 25; 15; 60];
use = [2 5 7 1.5; 3 4 6 2; 1 2 3 0.5];
available = [120; 150; 50];
p = numel (profit);
A = [use, zeros(3, p); eye(p), -diag(most); [0 -1 0 0], zeros(1, p)];
b = [available; zeros(p, 1); -5];
f = -[profit; -setup];
[x, fval, exitflag, output] = intlinprog (f, 1:2*p, sparse (A), b, [], [], ...
                                          zeros (2 * p, 1), [most; ones(p, 1)], [], ...
                                          struct ('Display', 'off'));
if (exitflag ~= 1)
  error ('intlinprog_planning: %s', output.message);
end
printf ('units %s, set-ups %s: weekly profit %.2f (%d nodes)\n', mat2str (x(1:p)'), ...
        mat2str (x(p+1:end)'), -fval, output.numnodes);

% Thirty yes/no choices whose six weighted sums should each hit half their total (a
% market-share model): feasible points are easy, the optimum is out of reach for long. One
% second of search:
rand ('seed', 1);
w = round (100 * rand (6, 30));
target = floor (sum (w, 2) / 2);
% w*x + s - t = target, minimise the deviations s + t.
Aeq = [w, eye(6), -eye(6)];
f = [zeros(30, 1); ones(12, 1)];
[x, fval, exitflag, output] = intlinprog (f, 1:30, [], [], Aeq, target, zeros (42, 1), ...
                                          [ones(30, 1); Inf(12, 1)], [], ...
                                          struct ('MaxTime', 1, 'Display', 'off'));
printf ('exitflag %d: deviation %g, best bound %g, gap %.1f%% after %.1f s\n', exitflag, fval, ...
        output.bestbound, output.relativegap, output.time);
printf ('%s\n', output.message);
