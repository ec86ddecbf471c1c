unit a;
interface
implementation
procedure p;
begin
  if x then
    y;
end;
end.
