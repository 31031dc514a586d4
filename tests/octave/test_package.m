% The users' install: builds the package tarball, installs it with pkg into a throw-away
% prefix, loads it, runs its self tests, and calls the three functions from the install.
% Needs KORVANE_ROOT (the source tree); HOME should point at a scratch folder.

root = getenv ('KORVANE_ROOT');
assert (~isempty (root), 'KORVANE_ROOT is not set');

work = tempname ();
mkdir (work);
% Separate folders for the .m and the compiled files, as a global install has them.
prefix = fullfile (work, 'prefix');
archprefix = fullfile (work, 'archprefix');
mkdir (prefix);
mkdir (archprefix);
here = pwd ();
confirm_recursive_rmdir (false);
cleanup = onCleanup (@() rmdir (work, 's'));

% Tarball.
[rc, out] = system (sprintf ('bash "%s" "%s"', fullfile (root, 'scripts', 'make-package.sh'), ...
                             fullfile (work, 'tarball')));
assert (rc == 0, 'make-package.sh failed:\n%s', out);
tarball = strtrim (out);
assert (exist (tarball, 'file') == 2, 'no tarball at %s', tarball);
[~, base] = fileparts (tarball);
assert (~isempty (regexp (base, '^korvane-\d+\.\d+\.\d+\.tar$', 'once')), 'tarball name %s', base);

% Install into the scratch prefix only: never the user's or the system's package lists.
pkg ('prefix', prefix, archprefix);
pkg ('local_list', fullfile (prefix, 'octave_packages'));
pkg ('global_list', fullfile (prefix, 'octave_packages_global'));

% Without pkg-config, or with a pkg-config that finds no CBC, the install stops before
% compiling and names the Debian packages to install.
nothing = fullfile (work, 'no-pkgconfig-files');
mkdir (nothing);
saved = {getenv('PKG_CONFIG'), getenv('PKG_CONFIG_LIBDIR'), getenv('PKG_CONFIG_PATH')};
lacks = {
  % PKG_CONFIG                    PKG_CONFIG_LIBDIR  what the error asks for
  fullfile(work, 'no-such-tool'), '',                'sudo apt-get install pkg-config coinor-libcbc-dev'
  '',                             nothing,           'sudo apt-get install coinor-libcbc-dev'
};
for i = 1:rows (lacks)
  setenv ('PKG_CONFIG', lacks{i, 1});
  setenv ('PKG_CONFIG_LIBDIR', lacks{i, 2});
  setenv ('PKG_CONFIG_PATH', '');
  err = [];
  try
    pkg ('install', tarball);
  catch err
  end
  setenv ('PKG_CONFIG', saved{1});
  setenv ('PKG_CONFIG_LIBDIR', saved{2});
  setenv ('PKG_CONFIG_PATH', saved{3});
  assert (~isempty (err), 'pkg install went through without %s', lacks{i, 3});
  assert (err.identifier, 'korvane:missingDependencies');
  assert (~isempty (strfind (err.message, lacks{i, 3})), 'install error was:\n%s', err.message);
  assert (isempty (pkg ('list', 'korvane')), 'a failed install left korvane listed');
end
if (isempty (saved{1}))
  unsetenv ('PKG_CONFIG');
end
if (isempty (saved{2}))
  unsetenv ('PKG_CONFIG_LIBDIR');
end
if (isempty (saved{3}))
  unsetenv ('PKG_CONFIG_PATH');
end

pkg ('install', tarball);
pkg ('load', 'korvane');

installed = pkg ('list', 'korvane');
assert (numel (installed) == 1, 'korvane is not in the scratch package list');
pkgdir = installed{1}.dir;
assert (strncmp (pkgdir, prefix, numel (prefix)), 'installed outside the prefix: %s', pkgdir);

% The compiled code runs, with the help text beside it.
for fn = {'korvane', 'talvisk', 'maxmatching', 'readmps', 'intlinprog'}
  name = fn{1};
  where = which (name);
  assert (strncmp (where, archprefix, numel (archprefix)), '%s comes from %s', name, where);
  assert (~isempty (regexp (where, '\.mex$', 'once')), '%s resolves to %s, not the plug-in', ...
          name, where);
  helptext = evalc (sprintf ('help %s', name));
  assert (~isempty (strfind (helptext, sprintf ('%s (', name))), ...
          'help %s shows no call form:\n%s', name, helptext);
  assert (isempty (strfind (helptext, 'is not documented')), 'help %s is missing', name);
end
assert (~isempty (strfind (evalc ('help korvane'), '107/108')), 'status codes missing from help');
assert (~isempty (strfind (evalc ('help korvane'), '2009')), 'parameters missing from help');
for id = {'korvane:noVartype', 'korvane:solverFailed', 'korvane:X0I'}
  assert (~isempty (strfind (evalc ('help korvane'), id{1})), '%s missing from help', id{1});
end
assert (~isempty (strfind (evalc ('help readmps'), 'readmps:readFailed')), 'readmps ids missing');
assert (~isempty (strfind (evalc ('help talvisk'), 'talvisk:shortN')), 'talvisk ids missing');
assert (~isempty (strfind (evalc ('help maxmatching'), 'maxmatching:notSymmetric')), ...
        'maxmatching ids missing');
assert (~isempty (strfind (evalc ('news korvane'), 'korvane 1.0.0')), 'news korvane shows no NEWS');
for id = {'intlinprog:bounds', 'intlinprog:unknownOption', 'exitflag'}
  assert (~isempty (strfind (evalc ('help intlinprog'), id{1})), '%s missing from help', id{1});
end

% pkg test runs every self test of the installed functions; it reports, never raises.
cd (work);
report = evalc ('pkg test korvane');
cd (here);
disp (report);
pass = regexp (report, 'PASS\s+(\d+)', 'tokens', 'once');
fail = regexp (report, 'FAIL\s+(\d+)', 'tokens', 'once');
assert (~isempty (pass) && str2double (pass{1}) > 0, 'pkg test ran no tests');
assert (~isempty (fail) && str2double (fail{1}) == 0, 'pkg test reports failures');
for fn = {'korvane', 'talvisk', 'maxmatching', 'readmps', 'intlinprog'}
  assert (~isempty (regexp (report, [fn{1} '\.m[ .]+pass'], 'once')), ...
          'pkg test did not pass %s', fn{1});
end

% Every demo runs (one at a time: demo would wait for a key between them), in a folder that
% stays as it was.
shows = {'korvane', 'status 101: make 4 and 0 units, profit 20'
         'readmps', 'status 101: x = 4, y = 0, objective 20'
         'talvisk', '3 pairs: 1-6 2-3 4-5'
         'maxmatching', 'exact: 3 pairs: 1-6 2-3 4-5'
         'intlinprog', 'exitflag 1: make 4 and 0 units, profit 20'};
cd (work);
before = dir (work);
for i = 1:rows (shows)
  [~, idx] = test (shows{i, 1}, 'grabdemo');
  assert (numel (idx) > 1, 'no demo for %s', shows{i, 1});
  text = '';
  for k = 1:numel (idx) - 1
    text = [text evalc(sprintf ('demo (''%s'', %d)', shows{i, 1}, k))];
  end
  assert (isempty (strfind (text, 'failed')), 'a demo of %s failed:\n%s', shows{i, 1}, text);
  assert (~isempty (strfind (text, shows{i, 2})), 'demo %s shows:\n%s', shows{i, 1}, text);
end
assert (numel (dir (work)), numel (before));
cd (here);

% The three functions from the install, together: a model file read, solved, and a matching.
cd (work);
% max 5 x + 4 y with 6 x + 4 y <= 24, x <= 3, y <= 10, both integer: x = 0, y = 6.
row = @(a, b, c, d, e) sprintf ('    %-8s  %-8s  %12s   %-8s  %12s\n', a, b, c, d, e);
fid = fopen ('small.mps', 'w');
fprintf (fid, ['NAME          SMALL\n' 'ROWS\n' ' N  COST\n' ' L  CAP\n' 'COLUMNS\n' ...
             '    MARKER                 ''MARKER''                 ''INTORG''\n' ...
             row('X', 'COST', '-5', 'CAP', '6') row('Y', 'COST', '-4', 'CAP', '4') ...
             '    MARKER                 ''MARKER''                 ''INTEND''\n' ...
             'RHS\n' sprintf('    %-8s  %-8s  %12s\n', 'RHS', 'CAP', '24') 'BOUNDS\n' ...
             ' UP BND       X                    3\n' ' UP BND       Y                   10\n' ...
             'ENDATA\n']);
fclose (fid);
args = readmps ('small.mps');
[x, f, ~, status] = korvane (args{:});
assert (any (status == [101 102]), 'status %d', status);
assert (x, [0; 6], 1e-6);
assert (f, -24, 1e-6);
fid = fopen ('pair.txt', 'w');
fputs (fid, "2 1 U\n1 0 0 0\n2 1\n1 0 0 0\n1 1\n");
fclose (fid);
assert (talvisk ('pair.txt', 2), [2; 1]);
assert (maxmatching ([1 2]), [2; 1]);
[x, f, flag] = intlinprog (args{2}, [1 2], args{3}, args{4}, [], [], [0 0], [3 10], [], ...
                           struct ('Display', 'off'));
assert (flag, 1);
assert (x, [0; 6]);

% Octave 7 has no optimoptions, so loading the package provides the package's own.
assert (strncmp (which ('optimoptions'), prefix, numel (prefix)), ...
        'optimoptions comes from %s', which ('optimoptions'));
run (fullfile (root, 'tests', 'octave', 'matlab_style_script.m'));
% The optimum by enumeration of the integer box.
[g1, g2, g3] = ndgrid (0:2, 0:3, 0:1);
box = [g1(:) g2(:) g3(:)]';
feasible = all ([1 1 2; 2 1 3] * box <= [4; 5], 1);
best = min ([-3 -2 -4] * box(:, feasible));
assert ([exitflag, exitflag9], [1, 1]);
assert ([fval, fval9], [best, best], 1e-9);
assert (x, x9);
assert (isfield (output, 'relativegap') && isfield (output, 'numnodes'));
cd (here);

pkg ('unload', 'korvane');
assert (isempty (strfind (which ('korvane'), archprefix)), 'pkg unload left korvane on the path');
assert (isempty (which ('optimoptions')), 'pkg unload left optimoptions on the path');
pkg ('uninstall', 'korvane');
assert (isempty (pkg ('list', 'korvane')), 'pkg uninstall left korvane listed');
assert (~exist (pkgdir, 'dir'), 'pkg uninstall left %s', pkgdir);
assert (isempty (dir (fullfile (archprefix, 'korvane-*'))), 'pkg uninstall left the plug-ins');
clear cleanup
disp ('package installed, tested and used');
