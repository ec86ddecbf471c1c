program Tables;
const
  { nivelo: off }
  Widths: array[0..3] of Integer = (
       10,  200,
     3000,    4 );
  {  NIVELO: ON  }
  Count = 4;
var
  i: Integer;
begin
for i := 0 to Count - 1 do
begin
(* Nivelo: Off *)
      WriteLn(Widths[i]:8,
              Widths[i] * 2:8);
   (* nivelo: on *)
if i > 2 then
WriteLn('{ nivelo: off } is only text here');
end;
end.
