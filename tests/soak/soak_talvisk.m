% calls talvisk calls in this session (in the current folder, which receives output.txt),
% valid and invalid ones mixed, with the resident memory sampled. Returns the samples (kB).
function samples = soak_talvisk(calls)
  warning('off', 'all');
  soak_write('triangle.u', '4 4 U\n2 0 0 0\n3 1\n2 1\n2 0 0 0\n3 1\n1 1\n3 0 0 0\n4 1\n2 1\n1 1\n1 0 0 0\n3 1\n');
  soak_write('empty.u', '0 0 U\n');
  soak_write('points.e', '2 0 E\n1 1\n2 2\n');
  soak_write('short.u', '3 2 U\n1 0 0 0\n');
  soak_write('huge.u', '2000000000 0 U\n');
  soak_write('bad_neighbour.u', '2 1 U\n1 0 0 0\n7 1\n1 0 0 0\n1 1\n');
  % A random graph of 300 vertices.
  rand('seed', 5);
  n = 300;
  edges = unique(sort(randi(n, 600, 2), 2), 'rows');
  edges = edges(edges(:, 1) ~= edges(:, 2), :);
  fid = fopen('random.u', 'w');
  fprintf(fid, '%d %d U\n', n, rows(edges));
  for v = 1:n
    nb = [edges(edges(:, 1) == v, 2); edges(edges(:, 2) == v, 1)];
    fprintf(fid, '%d 0 0 0\n', numel(nb));
    if ~isempty(nb)
      fprintf(fid, '%d 1\n', nb);
    end
  end
  fclose(fid);

  cases = {
    @() assert(talvisk('triangle.u', 4), [2; 1; 4; 3]), ...
    @() assert(talvisk('empty.u', 2), [0; 0]), ...
    @() check_matching(talvisk('random.u', n), edges), ...
    @() assert(talvisk('triangle.u', 2), [2; 1]), ...
    @() soak_expect_error(@() talvisk('missing.u', 3), 'can''t be opened'), ...
    @() soak_expect_error(@() talvisk('points.e', 3), 'does not contain an undirected graph'), ...
    @() soak_expect_error(@() talvisk('short.u', 3), 'ReadGraph: file short.u'), ...
    @() soak_expect_error(@() talvisk('huge.u', 3), 'ReadGraph: file huge.u'), ...
    @() soak_expect_error(@() talvisk('bad_neighbour.u', 3), 'ReadGraph: file bad_neighbour.u'), ...
    @() soak_expect_error(@() talvisk('triangle.u', -1), ''), ...
    @() soak_expect_error(@() talvisk('triangle.u'), ''), ...
    @() soak_expect_error(@() talvisk('triangle.u', NaN), ''), ...
  };
  samples = soak_run_cases('talvisk', cases, calls);
end

function check_matching(mate, edges)
  matched = find(mate);
  assert(mate(mate(matched)), matched);
  pairs = sort([matched, mate(matched)], 2);
  assert(all(ismember(pairs, edges, 'rows')));
  free = find(mate == 0);
  assert(~any(ismember(edges(:, 1), free) & ismember(edges(:, 2), free)));
end
