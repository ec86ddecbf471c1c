  PROGRAM Open;
  BEGIN
      (* never closed
      WriteLn;
