% The build script that serves both hosts: compiles the plug-ins from the source tree with the
% host's own mex command into a scratch folder, then runs the package's self tests against
% exactly those plug-ins. Needs KORVANE_ROOT (the source tree).

root = getenv ('KORVANE_ROOT');
assert (~isempty (root), 'KORVANE_ROOT is not set');
out = tempname ();
confirm_recursive_rmdir (false);
cleanup = onCleanup (@() rmdir (out, 's'));

addpath (fullfile (root, 'pkg', 'inst'));
build_plugins (root, out);
addpath (out);   % ahead of everything: the fresh plug-ins answer

names = {'korvane', 'intlinprog', 'readmps', 'talvisk', 'maxmatching'};
for k = 1:numel (names)
  name = names{k};
  where = which (name);
  assert (strcmp (where, fullfile (out, [name '.mex'])), '%s answers from %s', name, where);
  [passed, total] = test (fullfile (out, [name '.m']), 'quiet');
  assert (total > 0 && passed == total, '%s: %d of %d self tests passed', name, passed, total);
  printf ('%s: %d self tests passed\n', name, passed);
end
