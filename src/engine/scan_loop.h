// The main scan: every source line is read, walked character by character,
// and written once, right after the first step of its scan. Words go to the
// keyword state machine; brackets, comments, strings, ";", ":" and "$" are
// handled here.
#pragma once

namespace nivelo {

struct Run;

/// True when no more source is to be processed.
bool EndOfInput(Run& run);

/// Advances from the character after the scan position to the next
/// `delimiter`, across lines, writing each line it enters. With ";" or ")"
/// it passes over nested brackets.
void SkipTo(Run& run, unsigned char delimiter);

/// Runs the scan loop until the input is exhausted.
void ScanSource(Run& run);

}  // namespace nivelo
