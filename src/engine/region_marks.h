// Regions left alone: a comment whose whole text is "nivelo: off" starts a
// region and one that reads "nivelo: on" ends it (any letter case, blanks
// around the words allowed, in any of the dialect's comment forms). Every
// line from the "off" comment's line to the "on" comment's line keeps its
// own indentation and letter case; the engine still reads them, so the
// structure after the region is right. An "off" without an "on" runs to the
// end of the text.
//
// Markers are found in the comments that open and close on one line (or run
// to its end), read from the line's start; a comment that spans lines is
// never a marker.
#pragma once

#include <cstddef>

#include "base/settings.h"

namespace nivelo {

/// Reads the markers of one source line, in order, from `off` (a region is
/// open) and leaves `off` as the line ends it. True when the line belongs to
/// a region: one was open at its start or it opens one.
bool TakeRegionMarks(bool& off, Dialect dialect, const char* text, std::size_t size);

}  // namespace nivelo
