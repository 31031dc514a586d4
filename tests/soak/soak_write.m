% Writes sprintf(format) to the file name.
function soak_write(name, format)
  fid = fopen(name, 'w');
  fprintf(fid, format);
  fclose(fid);
end
