% The real host's error call, as the gateways rely on it: it throws a std::runtime_error whose
% what() is the plug-in's name and the text, and the plug-in's frames unwind to the host, so a
% catch of std::exception inside a plug-in would swallow the error.
caught = host_error_probe (0);
assert (caught{1}, 'host_error_probe: stopped 7');
assert (caught{2}, 1);

try
  host_error_probe (1);
  error ('probe:notEnded', 'the error call returned');
catch err
  assert (err.identifier, 'probe:unwound');
  assert (err.message, 'host_error_probe: ended');
end
assert (host_error_probe (2), 1);
disp ('host error contract holds');
