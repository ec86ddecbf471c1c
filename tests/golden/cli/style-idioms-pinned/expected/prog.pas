program prog;
begin
  if ParamCount = 0 then begin
    WriteLn('none');
  end else
    if ParamCount = 1 then begin
      WriteLn('one');
    end else
      if ParamCount = 2 then
        WriteLn('two')
      else
        WriteLn('many');
end.
