unit four;

interface

    procedure p;

implementation

    procedure p;
    begin
        if a then
            x := 1
        else
        begin
            y := 2;
        end;
    end;

end.
