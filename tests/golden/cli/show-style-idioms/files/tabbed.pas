unit tabbed;

interface

procedure Count(n: integer);

implementation

procedure Count(n: integer);
var
	i: integer;
begin
	for i := 1 to n do
		if Odd(i) then
			WriteLn(i,
			        ' odd');
end;

end.
