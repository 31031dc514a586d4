% What this Octave process holds of the system, from /proc: its open file descriptors and,
% when asked for, its child processes as "pid (state)" (state Z: a zombie, a child that ended
% and was never waited for). The scan for children reads every process's stat file, so it is
% made before and after the calls, not at every sample.
function [fds, children] = soak_processes()
  % The listing holds '.', '..' and the descriptor it reads the folder through.
  fds = numel(readdir('/proc/self/fd')) - 3;
  if nargout < 2
    return;
  end
  me = getpid();
  children = {};
  names = readdir('/proc');
  for i = find(~cellfun(@isempty, regexp(names, '^\d+$', 'once')))'
    fid = fopen(['/proc/' names{i} '/stat'], 'r');
    if fid < 0
      continue;  % ended meanwhile
    end
    line = fgetl(fid);
    fclose(fid);
    if ~ischar(line)
      continue;
    end
    % "pid (name) state ppid ...", where the name may hold blanks and parentheses.
    fields = strsplit(strtrim(line(find(line == ')', 1, 'last') + 1 : end)), ' ');
    if numel(fields) >= 2 && str2double(fields{2}) == me
      children{end + 1} = sprintf('%s (%s)', names{i}, fields{1});
    end
  end
end
