% readmps through the real host: the nine arguments as korvane takes them, solves of files
% read with it, and its faults.
% Files go to the test's own scratch folder, the current one.
dir_ = pwd;

% Minimise x1 - x2 + x3 - x4 - x5 over ranged rows of every kind, with an integer column
% without bounds (binary by default) and an objective constant of -10.
text = {
  'NAME          RANGED'
  'ROWS'
  ' N  COST'
  ' E  ENEG'
  ' E  EPOS'
  ' L  LRNG'
  ' G  GRNG'
  ' L  CAP'
  'COLUMNS'
  '    X1        COST         1.0   ENEG         1.0'
  '    X2        COST        -1.0   EPOS         1.0'
  '    X3        COST         1.0   LRNG         1.0'
  '    X4        COST        -1.0   GRNG         1.0'
  '    MARKER    ''MARKER''     ''INTORG'''
  '    X5        COST        -1.0   CAP          1.0'
  '    MARKER    ''MARKER''     ''INTEND'''
  'RHS'
  '    RHS       COST        10.0   ENEG         4.0'
  '    RHS       EPOS         4.0   LRNG         8.0'
  '    RHS       GRNG         2.0   CAP         50.0'
  'RANGES'
  '    RNG       ENEG        -3.0   EPOS         3.0'
  '    RNG       LRNG         2.0   GRNG        -5.0'
  'ENDATA'};
file = fullfile(dir_, 'ranged.mps');
fid = fopen(file, 'w');
fprintf(fid, '%s\n', text{:});
fclose(fid);
% The same model with a coefficient beyond double precision: refused at its line, where it
% would otherwise reach korvane as Inf.
bigline = '    RHS       GRNG         2.0   CAP         1e400';
huge = strrep(text, '    RHS       GRNG         2.0   CAP         50.0', bigline);
hugefile = fullfile(dir_, 'huge.mps');
fid = fopen(hugefile, 'w');
fprintf(fid, '%s\n', huge{:});
fclose(fid);
hugeline = find(strcmp(huge, bigline));

out = evalc('[args, objconst] = readmps(file);');
assert(isempty(out), 'readmps printed: %s', out);
assert(iscell(args) && isequal(size(args), [1 9]));
[ptype, c, A, b, ctype, lb, ub, rangevar, vartype] = args{:};
assert(ptype, 1);
assert(c, [1; -1; 1; -1; -1]);
assert(issparse(A) && isa(A, 'double') && isequal(size(A), [5 5]));
assert(full(A), eye(5));
assert(ischar(ctype) && isequal(size(ctype), [5 1]));
assert(ctype', 'RRRRL');
% Each R row as korvane reads it: [b, b + r] for r >= 0, [b + r, b] for r < 0.
lo = min(b, b + rangevar);
hi = max(b, b + rangevar);
assert([lo(1:4) hi(1:4)], [1 4; 4 7; 6 8; 2 7]);
assert(b(5), 50);
assert(lb, zeros(5, 1));
assert(ub, [Inf; Inf; Inf; Inf; 1]);
assert(ischar(vartype) && isequal(size(vartype), [5 1]));
assert(vartype', 'CCCCB');
assert(objconst, -10);

[x, f, it, st] = korvane(args{:});
assert(st, 101);
assert(x, [1; 7; 6; 7; 1], 1e-9);
assert(f, -8, 1e-9);

% A gzip-compressed MIPLIB model, solved to its published objective.
data = getenv('TEST_DATA');
if isempty(data)
  data = fullfile(fileparts(mfilename('fullpath')), '..', 'data');
end
args = readmps(fullfile(data, 'miplib', 'p0033.mps.gz'));
assert(isequal(size(args{3}), [16 33]) && all(args{9} == 'B'));
[x, f, it, st] = korvane(args{:});
assert(any(st == [101 102]));
assert(abs(f - 3089) <= 1e-5 * 3089);
% The name without ".gz" finds the compressed file.
again = readmps(fullfile(data, 'miplib', 'p0033.mps'));
assert(isequal(again, args));

% Faults end the call with the reason and an identifier.
faults = {
  {}, 'readmps: one input expected: the model file''s name', 'readmps:nargin'
  {file, 1}, 'readmps: one input expected: the model file''s name', 'readmps:nargin'
  {3}, 'readmps: the file name must be a character row', 'readmps:fileName'
  {''}, 'readmps: the file name is empty', 'readmps:fileName'
  {fullfile(dir_, 'none.mps')}, ['readmps: cannot open ''' fullfile(dir_, 'none.mps') ''': No such file or directory'], 'readmps:readFailed'
  {dir_}, ['readmps: ''' dir_ ''' is not a file'], 'readmps:readFailed'
  {hugefile}, sprintf('readmps: ''%s'' line %d: the value ''1e400'' is beyond the range of double precision', hugefile, hugeline), 'readmps:readFailed'
};
for k = 1:rows(faults)
  msg = '';
  id = '';
  try
    readmps(faults{k, 1}{:});
  catch err
    msg = err.message;
    id = err.identifier;
  end
  assert(msg, faults{k, 2});
  assert(id, faults{k, 3});
end
msg = '';
try
  [a, b, c] = readmps(file);
catch err
  msg = err.message;
  id = err.identifier;
end
assert(msg, 'readmps: at most two outputs: the argument cell and the objective constant');
assert(id, 'readmps:nargout');
