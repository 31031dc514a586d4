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
% takes intlinprog's default, shown by disp. A misspelt name, in optimoptions or in a
% dot-assignment, is an error that names it and suggests the closest option.
%
% optimoptions: the package adds its optimoptions (for intlinprog only) when it is loaded and
% the running Octave has none of its own; where Octave has one, the package leaves it in place,
% and IntlinprogOptions(Name, Value, ...) makes the same options value.

% Copyright (C) 2026 the korvane and talvisk authors
% SPDX-License-Identifier: MIT

  properties
    MaxTime = 7200
    MaxNodes = 1e7
    MaxFeasiblePoints = Inf
    RelativeGapTolerance = 1e-4
    AbsoluteGapTolerance = 1e-6
    IntegerTolerance = 1e-6
    ConstraintTolerance = 1e-6
    ObjectiveCutOff = Inf
    Display = 'iter'
    Threads = []
  end

  properties (Hidden)
    SetByUser = {}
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
        name = IntlinprogOptions.canonical(varargin{k});
        obj.(name) = varargin{k + 1};
      end
    end

    function obj = subsasgn(obj, s, value)
      if strcmp(s(1).type, '.')
        s(1).subs = IntlinprogOptions.canonical(s(1).subs);
      end
      obj = builtin('subsasgn', obj, s, value);
    end

    function obj = set.MaxTime(obj, v)
      obj.MaxTime = IntlinprogOptions.check(v, 'MaxTime', 'nonnegative');
      obj = obj.mark('MaxTime');
    end
    function obj = set.MaxNodes(obj, v)
      obj.MaxNodes = IntlinprogOptions.check(v, 'MaxNodes', 'count');
      obj = obj.mark('MaxNodes');
    end
    function obj = set.MaxFeasiblePoints(obj, v)
      obj.MaxFeasiblePoints = IntlinprogOptions.check(v, 'MaxFeasiblePoints', 'positive count');
      obj = obj.mark('MaxFeasiblePoints');
    end
    function obj = set.RelativeGapTolerance(obj, v)
      obj.RelativeGapTolerance = IntlinprogOptions.check(v, 'RelativeGapTolerance', 'tolerance');
      obj = obj.mark('RelativeGapTolerance');
    end
    function obj = set.AbsoluteGapTolerance(obj, v)
      obj.AbsoluteGapTolerance = IntlinprogOptions.check(v, 'AbsoluteGapTolerance', 'tolerance');
      obj = obj.mark('AbsoluteGapTolerance');
    end
    function obj = set.IntegerTolerance(obj, v)
      obj.IntegerTolerance = IntlinprogOptions.check(v, 'IntegerTolerance', 'tolerance');
      obj = obj.mark('IntegerTolerance');
    end
    function obj = set.ConstraintTolerance(obj, v)
      obj.ConstraintTolerance = IntlinprogOptions.check(v, 'ConstraintTolerance', 'tolerance');
      obj = obj.mark('ConstraintTolerance');
    end
    function obj = set.ObjectiveCutOff(obj, v)
      obj.ObjectiveCutOff = IntlinprogOptions.check(v, 'ObjectiveCutOff', 'real');
      obj = obj.mark('ObjectiveCutOff');
    end
    function obj = set.Display(obj, v)
      levels = {'off', 'none', 'final', 'iter'};
      if ~(ischar(v) && any(strcmpi(v, levels)))
        error('optimoptions:Display', ...
              'optimoptions: Display must be ''off'', ''none'', ''final'' or ''iter''');
      end
      obj.Display = lower(v);
      obj = obj.mark('Display');
    end
    function obj = set.Threads(obj, v)
      if ~isempty(v)
        v = IntlinprogOptions.check(v, 'Threads', 'positive count');
      end
      obj.Threads = v;
      obj = obj.mark('Threads');
    end

    function s = struct(obj)
      % The options the user set, as intlinprog takes them; the rest keep its defaults.
      s = struct();
      for k = 1:numel(obj.SetByUser)
        s.(obj.SetByUser{k}) = obj.(obj.SetByUser{k});
      end
    end

    function disp(obj)
      names = IntlinprogOptions.names();
      set_names = names(ismember(names, obj.SetByUser));
      unset = names(~ismember(names, obj.SetByUser));
      fprintf('  intlinprog options:\n\n');
      if ~isempty(set_names)
        fprintf('   Set by user:\n');
        IntlinprogOptions.show(obj, set_names);
        fprintf('\n');
      end
      if ~isempty(unset)
        fprintf('   Default:\n');
        IntlinprogOptions.show(obj, unset);
      end
    end
  end

  methods (Access = private)
    function obj = mark(obj, name)
      if ~any(strcmp(obj.SetByUser, name))
        obj.SetByUser{end + 1} = name;
      end
    end
  end

  methods (Static)
    function list = names()
      list = {'AbsoluteGapTolerance', 'ConstraintTolerance', 'Display', 'IntegerTolerance', ...
              'MaxFeasiblePoints', 'MaxNodes', 'MaxTime', 'ObjectiveCutOff', ...
              'RelativeGapTolerance', 'Threads'};
    end
  end

  methods (Static, Access = private)
    function name = canonical(name)
      if ~ischar(name) || isempty(name)
        error('optimoptions:name', 'optimoptions: option names are character strings');
      end
      list = IntlinprogOptions.names();
      hit = strcmpi(name, list);
      if any(hit)
        name = list{hit};
        return;
      end
      if strcmp(name, 'SetByUser')
        return;
      end
      distance = cellfun(@(c) IntlinprogOptions.edits(lower(name), lower(c)), list);
      [~, best] = min(distance);
      error('optimoptions:unknownOption', ...
            'optimoptions: intlinprog has no option ''%s''; did you mean ''%s''?', ...
            name, list{best});
    end

    function v = check(v, name, kind)
      ok = isnumeric(v) && isreal(v) && isscalar(v) && ~isnan(v);
      switch kind
        case 'nonnegative'
          ok = ok && v >= 0;
          what = 'a nonnegative number';
        case 'count'
          ok = ok && v >= 0 && (isinf(v) || v == fix(v));
          what = 'a nonnegative integer';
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

    function show(obj, names)
      for k = 1:numel(names)
        v = obj.(names{k});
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
