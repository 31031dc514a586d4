% calls readmps calls in this session (some also solving the model read through korvane),
% valid and invalid files mixed, with the resident memory sampled. Returns the samples (kB).
% A MIPLIB model is added from $SHARED_DATA/miplib when it is set. Files with faults inside
% their sections are left to test_open_faults: the parser leaks on them.
function samples = soak_readmps(calls)
  warning('off', 'all');
  here = fileparts(mfilename('fullpath'));
  copyfile(fullfile(here, '..', 'fuzz', 'corpus', 'mps_file', 'small.mps'), 'small.mps');
  soak_write('empty.mps', '');
  cases = {
    @() solve_small(), ...
    @() assert(numel(readmps('small.mps')), 9), ...
    @() soak_expect_error(@() readmps('missing.mps'), 'missing.mps'), ...
    @() soak_expect_error(@() readmps('empty.mps'), 'empty.mps'), ...
    @() soak_expect_error(@() readmps(), ''), ...
    @() soak_expect_error(@() readmps(3), ''), ...
  };
  data = getenv('SHARED_DATA');
  if ~isempty(data) && exist(fullfile(data, 'miplib', 'flugpl.mps.gz'), 'file')
    model = fullfile(data, 'miplib', 'flugpl.mps.gz');
    cases{end + 1} = @() assert(size(readmps(model){3}), [18 18]);
  end
  samples = soak_run_cases('readmps', cases, calls);
end

function solve_small()
  args = readmps('small.mps');
  [x, f] = korvane(args{:});
  assert(f, -7, 1e-9);
end
