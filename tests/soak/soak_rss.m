% Resident memory of this Octave process in kB, from /proc/self/status.
function kb = soak_rss()
  status = fileread('/proc/self/status');
  kb = str2double(regexp(status, 'VmRSS:\s*(\d+)', 'tokens', 'once'){1});
end
