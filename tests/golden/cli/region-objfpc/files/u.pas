unit U;
interface
implementation
procedure P;
begin
// nivelo: off
      asm
        mov eax, 1
      end;
   // nivelo: on
if True then
begin
Exit;
end;
end;
end.
