// Regions left alone: a comment whose whole text is "nivelo: off" starts a
// region and one that reads "nivelo: on" ends it (any letter case, blanks
// around the words allowed, in any of the dialect's comment forms). Every
// line from the "off" comment's line to the "on" comment's line keeps its
// own indentation and letter case; the engine still reads them, so the
// structure after the region is right. An "off" without an "on" runs to the
// end of the text.
//
// A marker is a comment that opens and closes on its line (or, for "//" and
// "--", runs to its end). Text inside another comment is never a marker, so
// the comments that go on from one line to the next are followed from line
// to line: a "{", "(*" or "<*" comment that a line leaves open hides
// everything up to its closer, on whichever line that comes. A string ends
// with its line at the latest.
#pragma once

#include <cstddef>

#include "base/settings.h"

namespace nivelo {

/// What the search for markers carries from one line to the next.
struct RegionMarks {
  bool off = false;  ///< A region left alone is open.
  /// The comment left open at the end of the last line, by the byte that
  /// closes it: '}' for "{", ')' for "(*", '>' for "<*"; 0 for none.
  char openCloser = 0;
};

/// Reads the markers of one source line, in order, from the state `marks`
/// was left in by the line before, and leaves it as this line ends it.
/// True when the line belongs to a region: one was open at its start or it
/// opens one.
bool TakeRegionMarks(RegionMarks& marks, Dialect dialect, const char* text, std::size_t size);

/// The same for a line known to hold no "nivelo:" at all: only the comment
/// that goes on to the next line is followed.
bool PassLineWithoutMarks(RegionMarks& marks, Dialect dialect, const char* text, std::size_t size);

/// PassLineWithoutMarks over each line of the text [begin, end), whole
/// lines each with its line end (CR, LF or form feed), at once; most of the
/// time without reading them one by one.
void PassTextWithoutMarks(RegionMarks& marks, Dialect dialect, const char* begin, const char* end);

}  // namespace nivelo
