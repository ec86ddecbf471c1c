unit shapes;

{$mode objfpc}{$H+}

interface

  uses
    Classes, SysUtils;

  type
    generic TList<T> = class(TObject)
    private
      type
        TItems = array of T;
      var
        FItems: TItems;
        FCount: Integer;
      const
        Growth = 4;
      function GetItem(Index: Integer): T;
    public
      constructor Create;
      procedure Add(const Item: T);
      property Items[Index: Integer]: T read GetItem; default;
      property Count: Integer read FCount;
    end;

    TShape = class
    strict private
      class var
        FCreated: Integer;
    public
      class function Created: Integer;
      function Area: Double; virtual; abstract;
    end;

    TPoint = record
      X, Y: Integer;
      class function Origin: TPoint; static;
    end;

  {$I shapesh.inc}

implementation

  {$I shapes_methods.inc}

  constructor TList.Create;
  begin
    inherited Create;
    FCount := 0;
  end;

  procedure TList.Add(const Item: T);
  begin
    if FCount = Length(FItems) then
    begin
      SetLength(FItems, FCount + Growth);
    end;
    FItems[FCount] := Item;
    Inc(FCount);
  end;

  function TList.GetItem(Index: Integer): T;
  begin
    Result := FItems[Index];
  end;

  class function TShape.Created: Integer;
  begin
    Result := FCreated;
  end;

  class function TPoint.Origin: TPoint;
  begin
    Result.X := 0;
    Result.Y := 0;
  end;

end.
