program Shapes;

{$mode objfpc}{$H+}

uses
SysUtils, Classes;

type
TShape = class
private
FName: string;
public
constructor Create(const AName: string);
function Area: Double; virtual; abstract;
property Name: string read FName;
end;

TCircle = class(TShape)
private
FRadius: Double;
public
constructor Create(ARadius: Double);
function Area: Double; override;
end;

constructor TShape.Create(const AName: string);
begin
inherited Create;
FName := AName;   
end;

constructor TCircle.Create(ARadius: Double);
begin
inherited Create('circle');
FRadius := ARadius;
end;

function TCircle.Area: Double;
begin
Result := Pi * Sqr(FRadius);
end;

var
Shape: TShape;
begin
Shape := TCircle.Create(2.0);
try
if Shape.Area > 10 then
WriteLn(Shape.Name, ': ', Shape.Area:0:2) // a large one
else
WriteLn(Shape.Name, ' is small');
finally
Shape.Free;
end;
end.