// The rules of the Free Pascal / Delphi dialect that differ from the five
// older dialects: its scan loop and character dispatch, its heading skip and
// its keyword rules. The shared machinery (stacks, writer, reader, keyword
// table) is the same.
#pragma once

namespace nivelo {

struct Run;

/// The scan loop of the Free Pascal dialect, until the input is exhausted.
void ScanObjFpcSource(Run& run);

/// The heading skip to `delimiter` (";" or ")"): passes over nested
/// brackets, comments, "//" and strings, across lines.
void SkipToInHeading(Run& run, unsigned char delimiter);

/// Acts on the reserved word of keyword row `row`, which HandleWord has
/// read; `scanPos` is on the character after it.
void ActOnObjFpcKeyword(Run& run, int row);

}  // namespace nivelo
