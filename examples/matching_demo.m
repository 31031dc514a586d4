% Matching demo: generates a random graph, writes it as a type-U graph file, lets talvisk find
% a maximum-cardinality matching, shows the pairs and checks them against output.txt.
%
% Run: octave examples/matching_demo.m (after a build), or call it with talvisk on the path.

if (exist ('talvisk') ~= 3)
  addpath (fullfile (fileparts (mfilename ('fullpath')), '..', 'build', 'mex'));
end

% Points in the unit square; two points closer than `reach` share an edge.
n = 16;
reach = 0.33;
rand ('state', 2024);
xy = rand (n, 2);
[i, j] = find (triu (hypot (xy(:,1) - xy(:,1)', xy(:,2) - xy(:,2)') < reach, 1));
edges = [i, j];

% The file lists every edge under both ends; labels are the vertex numbers, positions in
% hundredths.
work = tempname ();
mkdir (work);
here = pwd ();
cd (work);
unwind_protect
  fid = fopen ('graph.txt', 'w');
  fprintf (fid, '%d %d U\n', n, rows (edges));
  for v = 1:n
    nb = [edges(edges(:,1) == v, 2); edges(edges(:,2) == v, 1)];
    fprintf (fid, '%d %d %d %d\n', numel (nb), v, round (100 * xy(v,1)), round (100 * xy(v,2)));
    fprintf (fid, '%d 1\n', nb);
  end
  fclose (fid);

  mate = talvisk ('graph.txt', n);
  listed = dlmread ('output.txt');
unwind_protect_cleanup
  cd (here);
  confirm_recursive_rmdir (false, 'local');
  rmdir (work, 's');
end_unwind_protect

printf ('Random graph: %d vertices, %d edges\n', n, rows (edges));
pairs = [find(mate > (1:n)'), mate(mate > (1:n)')];
printf ('Maximum matching: %d pairs\n', rows (pairs));
printf ('  %2d - %2d\n', pairs');
single = find (mate == 0)';
if (isempty (single))
  printf ('every vertex is matched\n');
else
  printf ('unmatched: %s\n', sprintf ('%d ', single));
end

% The file holds the same mates, one line per vertex; every pair is an edge of the graph and
% no edge joins two unmatched vertices.
assert (isequal (listed, [(1:n)', mate]), 'output.txt disagrees with the returned mates');
is_edge = @(a, b) any (all (sort ([a b]) == edges, 2));
assert (all (arrayfun (@(k) is_edge (pairs(k,1), pairs(k,2)), 1:rows (pairs))), 'a pair is no edge');
assert (~any (mate(edges(:,1)) == 0 & mate(edges(:,2)) == 0), 'the matching can be extended');
printf ('output.txt agrees; every pair is an edge\n');
