% A user's script written as MATLAB's documentation shows optimoptions and intlinprog: it must
% run unchanged once the package is loaded. Sets x, fval, exitflag and output.
f = [-3; -2; -4];
intcon = 1:3;
A = [1 1 2; 2 1 3];
b = [4; 5];
lb = zeros(3, 1);
ub = [2; 3; 1];
options = optimoptions('intlinprog', 'MaxTime', 60, 'Display', 'off');
options.RelativeGapTolerance = 1e-6;
[x, fval, exitflag, output] = intlinprog(f, intcon, A, b, [], [], lb, ub, [], options);
% The older documented form, options ninth.
[x9, fval9, exitflag9] = intlinprog(f, intcon, A, b, [], [], lb, ub, options);
