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
    case ParamCount of
    0: WriteLn('none');
    1:
	begin
	    WriteLn('one');
	end;
    else
	WriteLn('more');
    end;
end.
