% maxmatching through the real host: the forms of a graph, talvisk's mates for the same graph
% as a file, the fast mode's size and validity, and the errors with their identifiers.
function test_maxmatching()
  rand('seed', 3);
  for trial = 1:25
    n = 2 + floor(rand() * 60);
    E = 1 + floor(rand(floor(rand() * 3 * n), 2) * n);
    A = zeros(n);
    A(sub2ind([n n], E(:, 1), E(:, 2))) = 1;
    A = double(A | A');
    A(1:n+1:end) = 0;

    % The same graph as a U file with ascending neighbour lists, matched by talvisk.
    text = sprintf('%d %d U\n', n, nnz(A) / 2);
    for v = 1:n
      nb = find(A(:, v));
      text = [text, sprintf('%d 0 0 0\n', numel(nb))];
      if ~isempty(nb)
        text = [text, sprintf('%d 1\n', nb)];
      end
    end
    write_file('graph.txt', text);
    expected = talvisk('graph.txt', n);

    assert(maxmatching(A), expected);
    assert(maxmatching(sparse(A)), expected);
    assert(maxmatching(logical(A)), expected);
    turned = E(randperm(rows(E)), :);
    flip = rand(rows(turned), 1) < 0.5;
    turned(flip, :) = turned(flip, [2 1]);
    assert(maxmatching([turned; turned], 'edges', 'n', n), expected);

    [mate, card] = maxmatching(sparse(A), 'fast');
    assert(card, nnz(expected) / 2);
    assert(nnz(mate), 2 * card);
    v = find(mate);
    assert(mate(mate(v)), v);
    assert(all(A(sub2ind([n n], v, mate(v)))));
  end

  % A graph large enough to take the fast mode through its searches: a random sparse graph.
  % talvisk wrote output.txt above; maxmatching writes no file.
  delete('output.txt');
  n = 20000;
  E = 1 + floor(rand(3 * n, 2) * n);
  [mate, card] = maxmatching(E, 'fast', 'n', n);
  [~, exact_card] = maxmatching(E, 'n', n);
  assert(card, exact_card);
  assert(size(mate), [n 1]);
  assert(~exist('output.txt', 'file'));

  expect_error(@() maxmatching(), 'maxmatching:nargin');
  expect_error(@() maxmatching([0 1; 0 0]), 'maxmatching:notSymmetric', ...
               'A must be symmetric: A(1, 2) is nonzero but A(2, 1) is zero.');
  expect_error(@() maxmatching([1 2.5]), 'maxmatching:index', ...
               'Edge list entry (1, 2) is 2.5; vertex numbers are positive integers.');
  expect_error(@() maxmatching([1 5], 'n', 3), 'maxmatching:outOfRange');
  expect_error(@() maxmatching(ones(2, 3)), 'maxmatching:A');
  expect_error(@() maxmatching([1 2], 'slow'), 'maxmatching:option');
  expect_error(@() maxmatching(sparse([0 NaN; NaN 0])), 'maxmatching:NaN');
  assert(maxmatching([1 2]), [2; 1]);
end

function write_file(name, text)
  fid = fopen(name, 'w');
  fputs(fid, text);
  fclose(fid);
end

function expect_error(f, id, message)
  try
    f();
  catch err
    assert(err.identifier, id);
    if nargin > 2
      % The host puts the plug-in's name before the text.
      assert(err.message, ['maxmatching: ' message]);
    end
    return;
  end
  error('no error raised; expected %s', id);
end
