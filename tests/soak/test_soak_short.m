% The short soak for ctest: 1,000 calls of each plug-in in this session, valid and invalid
% ones mixed, resident memory flat. tests/soak/run.sh runs the full soak and the large inputs.
function test_soak_short()
  soak_korvane(1000);
  soak_talvisk(1000);
  soak_readmps(1000);
end
