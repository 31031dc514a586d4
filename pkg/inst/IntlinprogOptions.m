classdef IntlinprogOptions
% IntlinprogOptions  Options for intlinprog, as optimoptions('intlinprog', ...) makes them.
%
%   opts = optimoptions('intlinprog', 'MaxTime', 60, 'Display', 'off');
%   opts.RelativeGapTolerance = 1e-6;
%   x = intlinprog(f, intcon, A, b, [], [], lb, ub, [], opts);
%
% The options are those intlinprog here supports: MaxTime, MaxNodes, MaxFeasiblePoints,
% RelativeGapTolerance, AbsoluteGapTolerance, IntegerTolerance, ConstraintTolerance,
% ObjectiveCutOff, Display ('off', 'none', 'final', 'iter') and Threads. An option left unset
% takes intlinprog's default, shown by disp; intlinprog checks the tolerances' ranges. A
% misspelt name, in optimoptions or in a dot-assignment, is an error that names it and
% suggests the closest option.
%
% optimoptions: the package adds its optimoptions (for intlinprog only) when it is loaded and
% the running Octave has none of its own; where Octave has one, the package leaves it in place,
% and IntlinprogOptions(Name, Value, ...) makes the same options value.

% Copyright (C) 2026 the korvane and talvisk authors
% SPDX-License-Identifier: MIT

  properties (Access = private)
    Values = struct()  % the options the user set; the others keep their defaults
  end

  methods
    function obj = IntlinprogOptions(varargin)
      obj = obj.assign(varargin{:});
    end

    function obj = assign(obj, varargin)
      if mod(numel(varargin), 2) ~= 0
        error('optimoptions:nameValue', ...
              'optimoptions: options come in Name, Value pairs; the last name has no value');
      end
      for k = 1:2:numel(varargin)
        obj = obj.put(varargin{k}, varargin{k + 1});
      end
    end

    function value = subsref(obj, s)
      if ~strcmp(s(1).type, '.')
        error('optimoptions:index', 'intlinprog options are read by name: opts.MaxTime');
      end
      [name, default] = IntlinprogOptions.find(s(1).subs);
      if isfield(obj.Values, name)
        value = obj.Values.(name);
      else
        value = default;
      end
      if numel(s) > 1
        value = subsref(value, s(2:end));
      end
    end

    function obj = subsasgn(obj, s, value)
      if ~strcmp(s(1).type, '.') || numel(s) > 1
        error('optimoptions:index', 'intlinprog options are set by name: opts.MaxTime = 60');
      end
      obj = obj.put(s(1).subs, value);
    end

    function s = struct(obj)
      % The options the user set, as intlinprog takes them; the rest keep its defaults.
      s = obj.Values;
    end

    function disp(obj)
      t = IntlinprogOptions.table();
      user = isfield(obj.Values, t(:, 1));
      fprintf('  intlinprog options:\n\n');
      if any(user)
        fprintf('   Set by user:\n');
        IntlinprogOptions.show(t(user, 1), cellfun(@(n) obj.Values.(n), t(user, 1), ...
                                                   'UniformOutput', false));
        fprintf('\n');
      end
      if ~all(user)
        fprintf('   Default:\n');
        IntlinprogOptions.show(t(~user, 1), t(~user, 2));
      end
    end
  end

  methods (Access = private)
    function obj = put(obj, name, value)
      [name, ~, kind] = IntlinprogOptions.find(name);
      values = obj.Values;
      values.(name) = IntlinprogOptions.check(value, name, kind);
      obj.Values = values;
    end
  end

  methods (Static)
    function list = names()
      t = IntlinprogOptions.table();
      list = t(:, 1)';
    end
  end

  methods (Static, Access = private)
    function t = table()
      % name, default, what a value must be
      t = {
        'AbsoluteGapTolerance', 1e-6,   'tolerance'
        'ConstraintTolerance',  1e-6,   'tolerance'
        'Display',              'iter', 'display'
        'IntegerTolerance',     1e-5,   'tolerance'
        'MaxFeasiblePoints',    Inf,    'positive count'
        'MaxNodes',             1e7,    'positive count'
        'MaxTime',              7200,   'positive'
        'ObjectiveCutOff',      Inf,    'real'
        'RelativeGapTolerance', 1e-4,   'tolerance'
        'Threads',              [],     'threads'
      };
    end

    function [name, default, kind] = find(name)
      if ~ischar(name) || isempty(name)
        error('optimoptions:name', 'optimoptions: option names are character strings');
      end
      t = IntlinprogOptions.table();
      hit = find(strcmpi(name, t(:, 1)));
      if isempty(hit)
        distance = cellfun(@(c) IntlinprogOptions.edits(lower(name), lower(c)), t(:, 1));
        [~, best] = min(distance);
        error('optimoptions:unknownOption', ...
              'optimoptions: intlinprog has no option ''%s''; did you mean ''%s''?', ...
              name, t{best, 1});
      end
      [name, default, kind] = t{hit, :};
    end

    function v = check(v, name, kind)
      if strcmp(kind, 'display')
        if ~(ischar(v) && any(strcmpi(v, {'off', 'none', 'final', 'iter'})))
          error('optimoptions:Display', ...
                'optimoptions: Display must be ''off'', ''none'', ''final'' or ''iter''');
        end
        v = lower(v);
        return;
      end
      if strcmp(kind, 'threads')
        if isempty(v)
          return;  % the machine's choice
        end
        kind = 'positive count';
      end
      ok = isnumeric(v) && isreal(v) && isscalar(v) && ~isnan(v);
      switch kind
        case 'positive'
          ok = ok && v > 0;
          what = 'a positive number';
        case 'positive count'
          ok = ok && v >= 1 && (isinf(v) || v == fix(v));
          what = 'a positive integer';
        case 'tolerance'
          ok = ok && v >= 0 && isfinite(v);
          what = 'a finite nonnegative number';
        otherwise
          what = 'a real number';
      end
      if ~ok
        error(['optimoptions:' name], 'optimoptions: %s must be %s', name, what);
      end
      v = double(v);
    end

    function d = edits(a, b)
      % Levenshtein distance, for the suggestion.
      row = 0:numel(b);
      for i = 1:numel(a)
        previous = row;
        row(1) = i;
        for j = 1:numel(b)
          row(j + 1) = min([previous(j + 1) + 1, row(j) + 1, previous(j) + (a(i) ~= b(j))]);
        end
      end
      d = row(end);
    end

    function show(names, values)
      for k = 1:numel(names)
        v = values{k};
        if ischar(v)
          text = ['''' v ''''];
        elseif isempty(v)
          text = '[] (the cores the machine offers)';
        else
          text = num2str(v);
        end
        fprintf('%24s: %s\n', names{k}, text);
      end
    end
  end
end
