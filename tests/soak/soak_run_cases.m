% Calls the cases in turn, round-robin, calls times in all; samples the resident memory and the
% open file descriptors 50 times along the way, and fails when the memory does not stay flat,
% a descriptor stays open or a child process is left behind.
function samples = soak_run_cases(name, cases, calls, limit_kb)
  if nargin < 4
    limit_kb = 8192;
  end
  every = max(1, floor(calls / 50));
  samples = [];
  % One call of each case first, so that what a plug-in keeps for the session (korvane's
  % solver process and its pipes) is there before the count starts.
  for k = 1:numel(cases)
    cases{k}();
  end
  [fds, before] = soak_processes();
  for i = 1:calls
    cases{mod(i - 1, numel(cases)) + 1}();
    if mod(i, every) == 0
      samples(end + 1) = soak_rss();
      fds(end + 1) = soak_processes();
    end
  end
  [fds(end + 1), after] = soak_processes();
  soak_check_flat(name, calls, samples, limit_kb);
  soak_check_processes(name, calls, fds, before, after);
end
