% Calls the cases in turn, round-robin, calls times in all; samples the resident memory 50
% times along the way and fails when it does not stay flat.
function samples = soak_run_cases(name, cases, calls, limit_kb)
  if nargin < 4
    limit_kb = 8192;
  end
  every = max(1, floor(calls / 50));
  samples = [];
  for i = 1:calls
    cases{mod(i - 1, numel(cases)) + 1}();
    if mod(i, every) == 0
      samples(end + 1) = soak_rss();
    end
  end
  soak_check_flat(name, calls, samples, limit_kb);
end
