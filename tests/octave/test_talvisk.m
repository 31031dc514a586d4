% talvisk through the real host: mate vector, output.txt, N against n, empty graph, bad files.
function test_talvisk()
  % The triangle 1-2-3 with vertex 4 hung on 3.
  write_file('pendant.txt', ['4 4 U\n2 0 0 0\n3 1\n2 1\n2 0 0 0\n3 1\n1 1\n' ...
                             '3 0 0 0\n4 1\n2 1\n1 1\n1 0 0 0\n3 1\n']);
  expected_file = sprintf('1 2\n2 1\n3 4\n4 3\n');

  write_file('output.txt', 'stale\nstale\nstale\nstale\nstale\nstale\n');
  mates = talvisk('pendant.txt', 4);
  assert(mates, [2; 1; 4; 3]);
  assert(class(mates), 'double');
  assert(fileread('output.txt'), expected_file);

  assert(talvisk('pendant.txt', 6), [2; 1; 4; 3; 0; 0]);
  assert(talvisk('pendant.txt', 4.9), [2; 1; 4; 3]);
  assert(talvisk('pendant.txt', int32(4)), [2; 1; 4; 3]);

  % N below the vertex count: the N mates that fit, a warning, and output.txt still whole.
  delete('output.txt');
  lastwarn('');
  mates = talvisk('pendant.txt', 2);
  assert(mates, [2; 1]);
  [text, id] = lastwarn();
  assert(~isempty(strfind(text, 'only the first N mates')), 'warning was: %s', text);
  assert(id, 'talvisk:shortN');
  assert(fileread('output.txt'), expected_file);

  % A vertex without a partner, and a graph without vertices.
  write_file('path.txt', '3 2 U\n1 0 0 0\n2 1\n2 0 0 0\n1 1\n3 1\n1 0 0 0\n2 1\n');
  assert(talvisk('path.txt', 3), [2; 1; 0]);
  assert(fileread('output.txt'), sprintf('1 2\n2 1\n3 0\n'));
  write_file('empty.txt', '0 0 U\n');
  assert(talvisk('empty.txt', 3), zeros(3, 1));
  assert(isempty(fileread('output.txt')));

  % Files the reader refuses end the call with its message; Octave carries on.
  write_file('points.txt', '2 0 E\n1 0 0\n2 1 1\n');
  write_file('point_file.txt', '2 E\n1 0\n2 1\n');
  [status, text] = system('rm -f graph.fifo && mkfifo graph.fifo');
  assert(status, 0, text);
  expect_error(@() talvisk('missing.txt', 3), 'ReadGraph: file missing.txt can''t be opened', ...
               'talvisk:readFailed');
  expect_error(@() talvisk('points.txt', 3), ...
               'ReadGraph: file points.txt does not contain an undirected graph', ...
               'talvisk:readFailed');
  expect_error(@() talvisk('point_file.txt', 3), ...
               'ReadGraph: file point_file.txt does not contain an undirected graph', ...
               'talvisk:readFailed');
  % A FIFO without a writer is refused at once instead of holding the call.
  expect_error(@() talvisk('graph.fifo', 3), 'ReadGraph: file graph.fifo is not a regular file', ...
               'talvisk:readFailed');
  delete('graph.fifo');
  expect_error(@() talvisk('pendant.txt'), ...
               'Two inputs needed: the graph file''s name and the length N.', 'talvisk:nargin');
  expect_error(@() talvisk('pendant.txt', -1), 'N must not be negative.', 'talvisk:N');
  expect_error(@() talvisk('pendant.txt', NaN), 'N must be finite.', 'talvisk:N');
  expect_error(@() talvisk('pendant.txt', Inf), 'N must be finite.', 'talvisk:N');
  expect_error(@() talvisk('pendant.txt', 'x'), 'N must be a real numeric scalar.', 'talvisk:N');
  assert(talvisk('pendant.txt', 4), [2; 1; 4; 3]);
end

function write_file(name, text)
  fid = fopen(name, 'w');
  fprintf(fid, text);
  fclose(fid);
end

function expect_error(f, message, id)
  try
    f();
  catch err
    % The host puts the plug-in's name before the text.
    assert(err.message, ['talvisk: ' message]);
    assert(err.identifier, id);
    return;
  end
  error('no error raised; expected: %s', message);
end
