% Faults found by the reliability runs in code owned elsewhere, kept as reproducers until fixed
% there (ctest label open_fault, outside the default run). Each case runs; all failures are
% listed, then the test fails.
function test_open_faults()
  warning('off', 'all');
  failures = {};

  % A file with sections but no valid row or column reads as an empty model instead of being
  % refused.
  soak_write('sections_only.mps', 'ROWS\n X Y Z\nCOLUMNS\n 1 2 3 4 5\n');
  failures = run_case(failures, @() soak_expect_error(@() readmps('sections_only.mps'), ...
                                                      'sections_only.mps'));

  % A file refused for a bad line leaks kilobytes inside the MPS parser on every call.
  soak_write('bad_row.mps', 'NAME X\nROWS\n N obj\n Q bad\nENDATA\n');
  soak_write('bad_value.mps', 'NAME X\nROWS\n N obj\n L r1\nCOLUMNS\n x r1 notanumber\nENDATA\n');
  failures = run_case(failures, @() soak_run_cases('readmps, refused files', ...
      {@() soak_expect_error(@() readmps('bad_row.mps'), 'bad_row.mps'), ...
       @() soak_expect_error(@() readmps('bad_value.mps'), 'bad_value.mps')}, 1000, 2048));

  if ~isempty(failures)
    error('open faults:\n  %s', strjoin(failures, '\n  '));
  end
end

function failures = run_case(failures, f)
  try
    f();
  catch err
    failures{end + 1} = err.message;
  end
end
