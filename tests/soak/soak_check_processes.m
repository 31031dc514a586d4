% Fails when the calls left file descriptors open (fds: the count before the first counted
% call, then one per sample, the last after the final call), a zombie (a child that ended and
% was never waited for), or more live child processes than there were before (before, after:
% the children as soak_processes lists them). korvane keeps one solver process and its pipes
% for the session, started by its first solve and again after a crash or a stop; readmps
% forks a reader per file. Both must close both ends of every pipe and wait for every child
% that ends, whatever ended it.
function soak_check_processes(name, calls, fds, before, after)
  printf('%s: %d file descriptors open before the calls, %d after, %d at most; %d child processes before, %d after\n', ...
         name, fds(1), fds(end), max(fds), numel(before), numel(after));
  if any(fds ~= fds(1))
    error('soak:fds', '%s: %d file descriptors open before %d calls, %d after them (at most %d)', ...
          name, fds(1), calls, fds(end), max(fds));
  end
  zombies = after(~cellfun(@isempty, strfind(after, '(Z)')));
  if ~isempty(zombies) || numel(after) > numel(before)
    error('soak:children', '%s: %d calls left these child processes: %s (before: %s)', name, ...
          calls, strjoin(after, ', '), strjoin(before, ', '));
  end
end
