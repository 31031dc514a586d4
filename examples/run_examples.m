% Runs the four examples in turn: a production plan solved with korvane, the same plan and a
% time-limited search with intlinprog, a model read from an MPS file with readmps and solved,
% and a maximum-cardinality matching with talvisk.
%
% Run: octave examples/run_examples.m (after a build), or `run_examples` with examples/ and the
% plug-ins on the path, as scripts/demo.sh does.

demo_dir = fileparts (mfilename ('fullpath'));
if (exist ('korvane') ~= 3 || exist ('talvisk') ~= 3 || exist ('readmps') ~= 3 || ...
    exist ('intlinprog') ~= 3)
  addpath (fullfile (demo_dir, '..', 'build', 'mex'));
end

demo_parts = {'production_planning', 'a production plan with korvane';
              'intlinprog_planning', 'the same plan, and a time-limited search, with intlinprog';
              'mps_model', 'a model file read with readmps, solved with korvane';
              'matching_demo', 'a maximum-cardinality matching with talvisk'};
% The examples are scripts and share this workspace: names here start with demo_.
for demo_k = 1:rows (demo_parts)
  printf ('\n== %s: %s ==\n\n', demo_parts{demo_k, 1}, demo_parts{demo_k, 2});
  run (fullfile (demo_dir, [demo_parts{demo_k, 1} '.m']));
end
printf ('\nall examples finished\n');
