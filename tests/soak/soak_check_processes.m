% Fails when the calls left file descriptors open (fds: the count before the first call, then
% one per sample, the last after the final call) or child processes behind (children: those
% found after the calls that were not there before them). Both plug-ins that fork, korvane
% (the solver) and readmps (the MPS reader), must close both ends of every pipe and wait for
% every child, whatever ended it.
function soak_check_processes(name, calls, fds, children)
  printf('%s: %d file descriptors open before the calls, %d after, %d at most; %d child processes left\n', ...
         name, fds(1), fds(end), max(fds), numel(children));
  if any(fds ~= fds(1))
    error('soak:fds', '%s: %d file descriptors open before %d calls, %d after them (at most %d)', ...
          name, fds(1), calls, fds(end), max(fds));
  end
  if ~isempty(children)
    error('soak:children', '%s: %d calls left %d child processes: %s', name, calls, ...
          numel(children), strjoin(children, ', '));
  end
end
