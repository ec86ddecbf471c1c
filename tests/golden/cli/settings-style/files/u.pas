unit U;
interface
implementation
procedure P;
begin
if True then
begin
Exit;
end;
end;
end.
