// The rules of the Free Pascal / Delphi dialect that differ from the five
// older dialects: its scan loop and character dispatch, its heading skip and
// its keyword rules. The shared machinery (stacks, writer, reader, keyword
// table) is the same.
#pragma once

#include <cstdint>

namespace nivelo {

struct Run;

/// The scan loop of the Free Pascal dialect, until the input is exhausted.
void ScanObjFpcSource(Run& run);

/// The heading skip to `delimiter` (";" or ")"): passes over nested
/// brackets, comments, "//" and strings, across lines.
void SkipToInHeading(Run& run, unsigned char delimiter);

/// True when the current line from `pos` on holds only blanks, tabs and
/// comments; a comment still open at the end of the line counts, and "//"
/// ends the look.
bool OnlyCommentsFrom(const Run& run, std::int64_t pos);

/// Acts on the reserved word of keyword row `row`, which HandleWord has
/// read; `scanPos` is on the character after it.
void ActOnObjFpcKeyword(Run& run, int row);

}  // namespace nivelo
