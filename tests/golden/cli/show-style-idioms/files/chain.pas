unit chain;

interface

function Sign(x: integer): integer;

implementation

function Sign(x: integer): integer;
begin
  if x > 0 then
    Result := 1
  else
  if x < 0 then
    Result := -1
  else
    Result := 0;
end;

end.
