% calls readmps calls in this session (some also solving the model read through korvane),
% valid and invalid files mixed, with the resident memory sampled. Returns the samples (kB).
% A MIPLIB model is added from $TEST_DATA/miplib when it is set. The refused files include
% those on which CoinMpsIO leaked 12-76 kB a call (16 MB over 1,000 calls) and those it read
% as an empty model, a gzip file with data after its compressed part and a value beyond double
% precision. TMPDIR is a folder of its own, which must be empty at the end: the copy that
% CoinMpsIO reads never has a name there.
function samples = soak_readmps(calls)
  warning('off', 'all');
  tmp = fullfile(pwd(), 'readmps_tmp');
  mkdir(tmp);
  old_tmp = getenv('TMPDIR');
  setenv('TMPDIR', tmp);
  here = fileparts(mfilename('fullpath'));
  copyfile(fullfile(here, '..', 'fuzz', 'corpus', 'mps_file', 'small.mps'), 'small.mps');
  soak_write('empty.mps', '');
  soak_write('bad_row.mps', 'NAME X\nROWS\n N obj\n Q bad\nENDATA\n');
  soak_write('bad_value.mps', 'NAME X\nROWS\n N obj\n L r1\nCOLUMNS\n x r1 notanumber\nENDATA\n');
  soak_write('out_of_order.mps', ['NAME X\nROWS\n N obj\n L r1\nCOLUMNS\n x r1 1\nRHS\n' ...
                                  'BOUNDS\n UP b x 1\nRANGES\n r r1 1\nENDATA\n']);
  soak_write('sections_only.mps', 'ROWS\n X Y Z\nCOLUMNS\n 1 2 3 4 5\nENDATA\n');
  soak_write('no_columns.mps', 'NAME X\nROWS\n N obj\nCOLUMNS\nRHS\nENDATA\n');
  soak_write('overflow.mps', 'NAME X\nROWS\n N obj\n L r1\nCOLUMNS\n x r1 1e400\nRHS\nENDATA\n');
  gzip('small.mps');
  movefile('small.mps.gz', 'joined.mps.gz');
  fid = fopen('joined.mps.gz', 'a');
  fwrite(fid, 'more');
  fclose(fid);
  cases = {
    @() solve_small(), ...
    @() assert(numel(readmps('small.mps')), 9), ...
    @() soak_expect_error(@() readmps('missing.mps'), 'missing.mps'), ...
    @() soak_expect_error(@() readmps('empty.mps'), 'empty.mps'), ...
    @() soak_expect_error(@() readmps('bad_row.mps'), 'row type ''Q'''), ...
    @() soak_expect_error(@() readmps('bad_value.mps'), 'notanumber'), ...
    @() soak_expect_error(@() readmps('out_of_order.mps'), 'must come before BOUNDS'), ...
    @() soak_expect_error(@() readmps('sections_only.mps'), 'must begin with a NAME line'), ...
    @() soak_expect_error(@() readmps('no_columns.mps'), 'has no columns'), ...
    @() soak_expect_error(@() readmps(), ''), ...
    @() soak_expect_error(@() readmps(3), ''), ...
    @() soak_expect_error(@() readmps('overflow.mps'), 'line 6: the value ''1e400'' is beyond'), ...
    @() soak_expect_error(@() readmps('joined.mps.gz'), 'has data after its compressed part'), ...
  };
  data = getenv('TEST_DATA');
  if ~isempty(data) && exist(fullfile(data, 'miplib', 'flugpl.mps.gz'), 'file')
    model = fullfile(data, 'miplib', 'flugpl.mps.gz');
    cases{end + 1} = @() assert(size(readmps(model){3}), [18 18]);
  end
  samples = soak_run_cases('readmps', cases, calls, 2048);
  setenv('TMPDIR', old_tmp);
  left = setdiff({dir(tmp).name}, {'.', '..'});
  assert(isempty(left), 'readmps left %d files in TMPDIR', numel(left));
  printf('readmps: TMPDIR empty after %d calls\n', calls);
end

function solve_small()
  args = readmps('small.mps');
  [x, f] = korvane(args{:});
  assert(f, -7, 1e-9);
end
