// Which routine headings of a Free Pascal text have a body of their own. A
// file of declarations (an include file read into an interface part, or the
// part of one that such a part reads) lists headings with sections between
// them that belong to no routine; in the rest of the program a section after
// a heading is that routine's own. The text tells them apart: a routine with
// a body goes on, through its own sections and nested routines, to its
// BEGIN or ASM; a heading that meets another heading without a body of its
// own, or the end of the declarations, has none.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace nivelo {

/// For each line of a text: 1 when the first routine heading that starts on
/// it (PROCEDURE, FUNCTION, CONSTRUCTOR, DESTRUCTOR or OPERATOR, not a
/// procedural type nor a member of a class body) is followed by sections but
/// reaches no body of its own; 0 otherwise, also for lines with no heading.
std::vector<std::uint8_t> FindBodilessHeadings(const std::vector<std::string_view>& lines);

/// The same over a whole text, its lines split as SourceLineCursor splits them.
std::vector<std::uint8_t> FindBodilessHeadings(std::string_view text);

}  // namespace nivelo
