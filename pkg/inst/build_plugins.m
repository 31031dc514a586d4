function build_plugins(varargin)
% BUILD_PLUGINS  Compile the package's plug-ins with the running host's own mex command.
%
%   build_plugins()
%   build_plugins(SRCDIR)
%   build_plugins(SRCDIR, OUTDIR)
%   build_plugins(..., 'CbcInclude', DIR, 'CbcLib', DIR, 'Verbose', true)
%
% The same script builds them in GNU Octave and in MATLAB, from a source tree: the project's
% repository, or the src folder of the unpacked package tarball. SRCDIR is that folder
% (default: the current folder); the plug-ins and their help files go to OUTDIR (default: mex
% below the current folder). Put OUTDIR on the path to use them.
%
% COIN-OR CBC is found through pkg-config ("pkg-config --cflags --libs cbc coinutils").
% Without it, name CBC's folders:
%   'CbcInclude'  the folder that holds CbcModel.hpp (for example /usr/include/coin)
%   'CbcLib'      the folder that holds libCbcSolver, libCbc, libCgl, libOsiClp, libClp,
%                 libOsi and libCoinUtils
%   'Verbose'     true to show the compiler's commands
%
% In MATLAB the mex command needs a C++17 compiler (mex -setup C++); the plug-ins are
% compiled against MATLAB's own mex.h with separate complex storage (-R2017b). Under MATLAB a
% long call ends by its own limits only: MATLAB gives plug-ins no documented way to notice
% Ctrl-C. Octave's mex compiles them against Octave's mex.h in the same way.
%
% Example, in the repository's root:
%   build_plugins('.', 'build-mex');
%   addpath('build-mex');

% Copyright (C) 2026 the korvane and talvisk authors
% SPDX-License-Identifier: MIT
%
% Written in the language both hosts share (no Octave-only syntax), as it must run in both.

[srcdir, outdir, opts] = parse_arguments(varargin{:});
in_octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
if ~exist(fullfile(srcdir, 'host', 'host_api.h'), 'file')
  error('build_plugins:sources', ...
        ['build_plugins: %s holds no plug-in sources (no host/host_api.h); give the ' ...
         'repository''s root or the unpacked package''s src folder'], srcdir);
end
if ~exist(outdir, 'dir')
  [ok, msg] = mkdir(outdir);
  if ~ok
    error('build_plugins:outdir', 'build_plugins: cannot make %s: %s', outdir, msg);
  end
end
[cbc_flags, cbc_libs] = cbc_options(opts);

% A plug-in is its gateway (NAME_gateway.cpp) plus every other source of the folders it
% draws on.
% A part is a folder of sources or a single source file.
plugins = {
  'korvane',     'milp',     {'host', 'milp', 'cpx', 'process'}
  'intlinprog',  'intlin',   {'host', 'intlin', 'cpx', 'process', 'milp/text_sink.cpp'}
  'readmps',     'mps',      {'host', 'mps', 'process'}
  'talvisk',     'matching', {'host', 'matching'}
  'maxmatching', 'matching', {'host', 'matching'}
};
gateways = all_gateways(srcdir);
for k = 1:size(plugins, 1)
  name = plugins{k, 1};
  gateway = fullfile(srcdir, plugins{k, 2}, [name '_gateway.cpp']);
  sources = [{gateway}, library_sources(srcdir, plugins{k, 3}, gateways)];
  args = [{['-I' srcdir]}, cbc_flags, sources, cbc_libs];
  if opts.verbose
    args = [{'-v'}, args];
  end
  target = fullfile(outdir, name);
  if in_octave
    % Octave's mex is mkoctfile --mex, which takes compiler flags from the environment.
    old = getenv('CXXFLAGS');
    setenv('CXXFLAGS', [strtrim(mkoctfile('-p', 'CXXFLAGS')) ' -std=c++17']);
    try
      mex('-DUSE_HOST_MEX_H', args{:}, '-o', [target '.mex']);
    catch err
      setenv('CXXFLAGS', old);
      rethrow(err);
    end
    setenv('CXXFLAGS', old);
  else
    mex('-R2017b', 'CXXFLAGS=$CXXFLAGS -std=c++17', args{:}, '-output', target);
  end
  help_file = fullfile(fileparts(mfilename('fullpath')), [name '.m']);
  if exist(help_file, 'file')
    copyfile(help_file, outdir);
  end
  fprintf('built %s\n', target);
end
end

function [srcdir, outdir, opts] = parse_arguments(varargin)
srcdir = pwd();
outdir = fullfile(pwd(), 'mex');
opts = struct('cbcinclude', '', 'cbclib', '', 'verbose', false);
positional = {};
k = 1;
while k <= numel(varargin)
  a = varargin{k};
  if ischar(a) && any(strcmpi(a, {'CbcInclude', 'CbcLib', 'Verbose'}))
    if k == numel(varargin)
      error('build_plugins:option', 'build_plugins: %s needs a value', a);
    end
    opts.(lower(a)) = varargin{k + 1};
    k = k + 2;
  elseif ischar(a) && numel(positional) < 2
    positional{end + 1} = a; %#ok<AGROW>
    k = k + 1;
  else
    error('build_plugins:option', ...
          'build_plugins: the arguments are SRCDIR, OUTDIR, then CbcInclude, CbcLib, Verbose');
  end
end
if numel(positional) >= 1
  srcdir = positional{1};
end
if numel(positional) >= 2
  outdir = positional{2};
end
end

function [flags, libs] = cbc_options(opts)
if ~isempty(opts.cbcinclude) || ~isempty(opts.cbclib)
  flags = {['-I' opts.cbcinclude]};
  libs = [{['-L' opts.cbclib]}, ...
          strcat('-l', {'CbcSolver', 'Cbc', 'Cgl', 'OsiClp', 'Clp', 'Osi', 'CoinUtils', 'z'})];
  return;
end
[rc, out] = system('pkg-config --cflags cbc coinutils');
[rc2, out2] = system('pkg-config --libs cbc coinutils zlib');
if rc ~= 0 || rc2 ~= 0
  error('build_plugins:cbc', ...
        ['build_plugins: pkg-config finds no COIN-OR CBC; install it (Debian: sudo apt-get ' ...
         'install pkg-config coinor-libcbc-dev) or pass CbcInclude and CbcLib']);
end
flags = split_words(out);
libs = split_words(out2);
end

function words = split_words(text)
words = regexp(strtrim(text), '\s+', 'split');
words(cellfun('isempty', words)) = [];
end

function names = all_gateways(srcdir)
names = {};
parts = dir(srcdir);
for p = 1:numel(parts)
  if parts(p).isdir && parts(p).name(1) ~= '.'
    found = dir(fullfile(srcdir, parts(p).name, '*_gateway.cpp'));
    names = [names, {found.name}]; %#ok<AGROW>
  end
end
end

function sources = library_sources(srcdir, parts, gateways)
sources = {};
for p = 1:numel(parts)
  if numel(parts{p}) > 4 && strcmp(parts{p}(end - 3:end), '.cpp')
    sources{end + 1} = fullfile(srcdir, parts{p}); %#ok<AGROW>
    continue;
  end
  found = dir(fullfile(srcdir, parts{p}, '*.cpp'));
  for f = 1:numel(found)
    if ~any(strcmp(found(f).name, gateways))
      sources{end + 1} = fullfile(srcdir, parts{p}, found(f).name); %#ok<AGROW>
    end
  end
end
end

%!error <no plug-in sources> build_plugins (tempdir (), tempname ())
%!error <needs a value> build_plugins (".", "out", "CbcLib")
