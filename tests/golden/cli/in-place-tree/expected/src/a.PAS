  PROGRAM DEMO;
  VAR I: INTEGER;
  BEGIN
      { brace comment }
    -- DASH COMMENT
    <* ANGLE COMMENT *>
    I := 1;
    IF I > 0 THEN
      BEGIN
        WRITELN(I);
      END;
  END.
