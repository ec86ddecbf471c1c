// Which routine headings of a Free Pascal text have a body of their own. A
// file of declarations (an include file read into an interface part, or the
// part of one that such a part reads) lists headings with sections between
// them that belong to no routine; in the rest of the program a section after
// a heading is that routine's own. The text tells them apart: a routine with
// a body goes on, through its own sections and nested routines, to its
// BEGIN or ASM; a heading that meets another heading without a body of its
// own, or the end of the declarations, has none.
#pragma once

#include <string_view>
#include <vector>

#include "engine/layout_pass.h"

namespace nivelo {

/// The headings without a body of a text's lines.
BodilessHeadings FindBodilessHeadings(const std::vector<std::string_view>& lines);

/// The same over a whole text, its lines read one at a time as
/// SourceLineCursor splits them.
BodilessHeadings FindBodilessHeadings(std::string_view text);

}  // namespace nivelo
