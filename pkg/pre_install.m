## Copyright (C) 2026 the korvane and talvisk authors
## SPDX-License-Identifier: MIT

## pkg install runs this before it builds the plug-ins.  Without pkg-config, COIN-OR CBC's
## development files or mkoctfile the build cannot work, and make's own failure would only
## reach the user as "error running 'make'"; this names what is missing and how to get it.
## PKG_CONFIG chooses the pkg-config program, as it does for src/Makefile.

function pre_install (desc)
  if (! isunix ())
    return;
  endif
  pkgconfig = getenv ("PKG_CONFIG");
  if (isempty (pkgconfig))
    pkgconfig = "pkg-config";
  endif
  quiet = " >/dev/null 2>&1";
  missing = {};
  debian = {};
  if (system ([pkgconfig " --version" quiet]) != 0)
    missing{end+1} = sprintf ("pkg-config (the program '%s' does not run)", pkgconfig);
    debian(end+1:end+2) = {"pkg-config", "coinor-libcbc-dev"};
  elseif (system ([pkgconfig " --exists cbc coinutils" quiet]) != 0)
    missing{end+1} = "COIN-OR CBC's development files (pkg-config finds no cbc and coinutils)";
    debian{end+1} = "coinor-libcbc-dev";
  endif
  if (! exist (fullfile (__octave_config_info__ ("bindir"), "mkoctfile"), "file"))
    missing{end+1} = "mkoctfile, with Octave's development files";
    debian{end+1} = "liboctave-dev";
  endif
  if (! isempty (missing))
    error ("korvane:missingDependencies",
           ["the %s package cannot be built here; it needs\n%s" ...
            "On Debian or Ubuntu, install them with\n  sudo apt-get install %s\n" ...
            "and run pkg install again."],
           desc.name, sprintf ("  %s\n", missing{:}), strjoin (debian, " "));
  endif
endfunction
