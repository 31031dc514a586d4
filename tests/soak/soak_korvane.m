% calls korvane calls in this session, valid and invalid ones mixed, with the resident memory
% sampled; every objective value and every error message is checked. Returns the samples (kB).
% Each solve runs CBC in a child process; among the models are one on which CLP aborts (the
% child dies, a second child solves it), one whose answer from CBC's preprocessing is wrong
% and is replaced, one solved with its log streamed back, and an objective refused before
% any child starts. SAVE writes its model file in one folder and cannot in another (the name
% is taken by a folder there), where the call warns and still solves.
function samples = soak_korvane(calls)
  warning('off', 'all');
  mkdir('saving');
  mkdir(fullfile('blocked', 'out_milp.mps'));
  A = [2 3 1; 1 1 1];
  cases = {
    @() objective(9, -1, [5; 4; 3], A, [5; 3], ('LL')', [0; 0; 0], [1; 1; 1], [], ('BBB')'), ...
    @() objective(2, 1, [1; 1], [1 1], 2, 'G', [0; 0], [Inf; Inf], [], [], [], [], 1), ...
    @() objective(2, 1, [1; 2], sparse([1 0; 1 1]), [1; 2], ('RG')', [0; 0], [], [3; 0]), ...
    @() objective(2, -1, [1; 1], [1 2; 3 1], [4; 6], ('LL')', [0; 0], [], [], ('II')', [1; 2], [0; 0], ...
                  0, 0, struct('int', [1020 1000], 'double', [1039 10])), ...
    @() soak_expect_error(@() korvane(2, 1, 1, 1), 'PTYPE must be either 1 or -1.'), ...
    @() soak_expect_error(@() korvane(1, [1 2], 1, 1), 'C must be a real valued column vector.'), ...
    @() soak_expect_error(@() korvane(1, [1; 2], [1 2 3], 1), 'A must be a real valued 1 by 2 matrix.'), ...
    @() soak_expect_error(@() evalc('korvane(1, 1, [], 1)'), 'CPLEX requires non-empty constraints!'), ...
    @() soak_expect_error(@() korvane(1, [1; 1], [1 1], 1, 'X'), 'CTYPE must contain only E,L,G,R'), ...
    @() soak_expect_error(@() korvane(1, [1; 1], [1 1], 1, 'L', [], [], [], ('CC')', [3; 1; 1]), ...
                          'X0I must be a real valued column vector.'), ...
    @() soak_expect_error(@() korvane(1, [1; 1], [1 1], 1, 'R'), 'you must specify RANGEVAR'), ...
    @() soak_expect_error(@() korvane(1, 1, 1), 'at least 4 input arguments required'), ...
    @() soak_expect_error(@() korvane(1, [1; 1], [1 1], 1, 'L', [], [], [], ('CC')', [], [], [], [], ...
                                      struct('int', [1 2 3])), 'OPTIONS.int must be a matrix'), ...
    @() infeasible(), ...
    @() crashed_then_solved(), ...
    @() objective(43, -1, [4; 4; 3], [2 -1 -3], 0.866621799958343, 'G', [-1; -1.5; -2], [7; 3; 3], ...
                  [], ('ICB')'), ...
    @() objective(4e16, -1, [1e16; 0], [6 4; 1 2], [24; 6], ('LL')', [0; 0], [10; 10], [], ('CC')'), ...
    @() logged(), ...
    @() refused_objective(), ...
    @() saved('saving', ''), ...
    @() saved('blocked', 'out_milp.mps could not be written: Is a directory'), ...
  };
  samples = soak_run_cases('korvane', cases, calls);
end

% On a wrong value the failure shows the call, its status and everything it printed (the LP
% case runs with CBC's log on: a soak once ended with status 107, a time limit, on one of the
% three cases whose optimum is 2, and its message did not say which).
function objective(expected, varargin)
  text = evalc('[x, f, ~, status] = korvane(varargin{:});');
  if abs(f - expected) > 1e-6
    error('soak:objective', '%s: objective %.17g, expected %.17g, status %d, x = %s; the call printed:\n%s', ...
          call_text(varargin), f, expected, status, mat2str(x', 17), text);
  end
end

function text = call_text(args)
  parts = cellfun(@arg_text, args, 'UniformOutput', false);
  text = ['korvane(' strjoin(parts, ', ') ')'];
end

function text = arg_text(arg)
  if isstruct(arg)
    names = fieldnames(arg)';
    parts = cellfun(@(name) sprintf('''%s'', %s', name, mat2str(arg.(name))), names, ...
                    'UniformOutput', false);
    text = ['struct(' strjoin(parts, ', ') ')'];
  elseif ischar(arg)
    % A column of letters, as the calls give them.
    text = sprintf('(''%s'')''', arg(:)');
  else
    text = mat2str(full(arg), 17);
  end
end

% Bounds that cannot hold: a status, not an error, and the outputs still come back.
function infeasible()
  [x, f, iter, status, slack] = korvane(1, [1; 1], [1 1], 1, ('LL')(1), [0; 0], [-1; -1]);
  assert(size(x), [2 1]);
  assert(size(slack), [1 1]);
  assert(status ~= 101 && status ~= 1);
end

% Without preprocessing CLP fails an assertion on this model: its child process aborts, the
% assertion's text is printed, and a run with preprocessing gives the optimum.
function crashed_then_solved()
  args = {-1, [4; 3], [0 -1; 1 3], [-3; 1], ('GL')', [-2; 0], [Inf; 1], [], ('CB')', [], [], 0, 0, ...
          struct('int', [1030 0])};
  text = evalc('[x, f, ~, status] = korvane(args{:});');
  assert(status, 101);
  assert([x; f], [1; 0; 4], 1e-9);
  assert(~isempty(strfind(text, 'CBC failed: it stopped on signal 6 (Aborted): ')), text);
  assert(~isempty(strfind(text, 'Assertion')), text);
end

% With VERBOSE on, CBC's log comes back from the child process before the results are printed.
function logged()
  args = {-1, [5; 4], [6 4; 1 2], [24; 6], ('LL')', [0; 0], [], [], ('II')', [], [], 1};
  text = evalc('[x, f] = korvane(args{:});');
  assert(f, 20, 1e-9);
  search = strfind(text, 'Search completed - best objective -20');
  status = strfind(text, 'Solution status = 101');
  assert(~isempty(search) && ~isempty(status) && search(1) < status(1), text);
end

% Costs 4 and 1e16 cannot be weighed together in double precision: refused, with the span.
function refused_objective()
  args = {-1, [1e16; 4], [6 4; 1 2], [24; 6], ('LL')', [0; 0], [10; 10], [], ('CC')'};
  text = evalc('try; korvane(args{:}); catch err; disp(err.identifier); end');
  assert(~isempty(strfind(text, 'costs span 4 to 1e+16, more than 1e+12 apart')), text);
  assert(~isempty(strfind(text, sprintf('Failed to copy problem data.\nkorvane:solverFailed'))), text);
end

% SAVE in folder: the model file is written, or the warning says why not; the answer stands.
function saved(folder, warning_text)
  here = cd(folder);
  unwind_protect
    warning('on', 'korvane:modelFile');
    lastwarn('');
    args = {-1, [5; 4], [6 4; 1 2], [24; 6], ('LL')', [0; 0], [], [], ('II')', [], [], 0, 1};
    evalc('[x, f] = korvane(args{:});');  % keeps the warning off the soak's log
    [text, id] = lastwarn();
    assert(f, 20, 1e-9);
    if isempty(warning_text)
      assert(text, '');
      assert(exist('out_milp.mps', 'file'), 2);
    else
      assert(text, warning_text);
      assert(id, 'korvane:modelFile');
    end
    % Nothing but the model file (or the folder in its place) is left.
    assert({dir('.').name}, {'.', '..', 'out_milp.mps'});
  unwind_protect_cleanup
    warning('off', 'korvane:modelFile');
    cd(here);
  end_unwind_protect
end
