unit cases;

interface

function Name(i: integer): string;

implementation

function Name(i: integer): string;
begin
  case i of
    0: Result := 'zero';
    1:
      begin
        Result := 'one';
      end;
  else
    Result := '?';
  end;
end;

end.
