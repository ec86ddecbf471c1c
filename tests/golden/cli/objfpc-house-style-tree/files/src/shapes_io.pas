unit shapes_io;

{$mode objfpc}{$H+}

interface

  uses
    shapes;

  procedure WriteShape(const P: TPoint);

implementation

  procedure WriteShape(const P: TPoint);
  begin
    if P.X < 0 then
    begin
      WriteLn(-P.X);
    end
    else
      WriteLn(P.X);
  end;

end.
