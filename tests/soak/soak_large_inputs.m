% Large inputs, from files that tests/soak/run.sh generates into folder: a path of n vertices
% (path.u), 1 GB of random bytes (random.bin) and 1 GB of number pairs after a header whose
% only vertex claims two billion neighbours (numbers.u). Also headers that claim two billion
% vertices. Each call must end with a result or an error, and memory must come back.
function soak_large_inputs(folder, n)
  warning('off', 'all');
  base = soak_rss();

  tic;
  mate = talvisk(fullfile(folder, 'path.u'), n);
  printf('long path: %d vertices matched in %.2f s\n', n, toc);
  assert(all(mate > 0), 'the path has a perfect matching');
  assert(mate(mate), (1:n)');
  clear mate;

  soak_write('claims.u', '2000000000 0 U\n');
  soak_write('claims_max.u', '2147483647 0 U\n1 0 0 0\n');
  soak_write('claims_over.u', '2147483648 0 U\n');
  for name = {'claims.u', 'claims_max.u', 'claims_over.u'}
    tic;
    soak_expect_error(@() talvisk(name{1}, 3), ['ReadGraph: file ' name{1}]);
    printf('%s: refused in %.2f s\n', name{1}, toc);
  end

  for name = {'random.bin', 'numbers.u'}
    file = fullfile(folder, name{1});
    tic;
    soak_expect_error(@() talvisk(file, 3), 'ReadGraph: file ');
    printf('talvisk on 1 GB %s: refused in %.2f s\n', name{1}, toc);
    tic;
    soak_expect_error(@() readmps(file), file);
    printf('readmps on 1 GB %s: refused in %.2f s\n', name{1}, toc);
  end

  growth = soak_rss() - base;
  printf('large inputs: resident memory %d kB above the start afterwards\n', growth);
  assert(growth < 64 * 1024, 'resident memory grew by %d kB', growth);
end
