// The X-ray listing of the finished keyword table on standard output: one
// line per kept row, then one line per first-letter index entry.
#pragma once

#include <cstdint>

#include "base/byte_stream.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// Writes " Key-word", the row number in 4 columns, a blank and the name.
void WriteKeywordRowLine(ByteSink& out, int row, const KeywordEntry& entry);

/// Writes "k_ix", the code in 3 columns, the character and its index entry.
void WriteIndexLine(ByteSink& out, int code, int entry);

}  // namespace nivelo
