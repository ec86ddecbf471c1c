// The copy after the final END and its period: the rest of the text goes to
// the output as it stands, byte for byte, line ends and form feeds included.
#pragma once

namespace nivelo {

struct Run;

/// Copies the rest of the text after the line that holds the final END and
/// its period, which has been written: first what the line held after a
/// form feed, then every byte up to the end of the text. A run that writes
/// nothing (the Free Pascal dialect's scoring and recording runs) only
/// counts the lines, as the source's lines are counted.
void CopyThrough(Run& run);

/// Ends the output line that a copy left open (its text did not end with a
/// line end), so that what comes after it starts a line; nothing otherwise.
void EndCopiedLine(Run& run);

}  // namespace nivelo
