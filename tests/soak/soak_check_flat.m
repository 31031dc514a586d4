% Fails when the resident memory grew by more than limit_kb between the sample taken after the
% warm-up (the first tenth of the calls) and any later one.
function soak_check_flat(name, calls, samples, limit_kb)
  warm = samples(max(1, ceil(numel(samples) / 10)) : end);
  growth = max(warm) - warm(1);
  printf('%s: %d calls, resident memory %d kB after warm-up, %d kB at the end, growth %d kB\n', ...
         name, calls, warm(1), samples(end), growth);
  if growth > limit_kb
    error('soak:growth', '%s: resident memory grew by %d kB over %d calls (limit %d kB)', ...
          name, growth, calls, limit_kb);
  end
end
