% Runs f, which must end with an error whose message contains text (any error for '').
function soak_expect_error(f, text)
  try
    f();
  catch err
    if ~isempty(text) && isempty(strfind(err.message, text))
      error('soak:message', 'expected an error with "%s", got "%s"', text, err.message);
    end
    return;
  end
  error('soak:noerror', 'expected an error with "%s", got none', text);
end
