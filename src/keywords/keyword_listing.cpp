// Formatting of the keyword table listing.
#include "keywords/keyword_listing.h"

#include <string>

#include "base/number_format.h"

namespace nivelo {

void WriteKeywordRowLine(ByteSink& out, int row, const KeywordEntry& entry) {
  std::string line = " Key-word ";
  AppendRightAligned(line, row, 4);
  line += ' ';
  // The name has no terminating zero, so its length is passed; its padding blanks are written too.
  line.append(entry.name, kKeyLength);
  line += '\n';
  out.Write(line.data(), line.size());
}

void WriteIndexLine(ByteSink& out, int code, int entry) {
  std::string line = "k_ix";
  AppendRightAligned(line, code, 3);
  line += ' ';
  // The code itself is the character: 65 gives A, and 91 gives the bracket that follows Z.
  line += static_cast<char>(code);
  line += " contents: ";
  AppendRightAligned(line, entry, 3);
  line += '\n';
  out.Write(line.data(), line.size());
}

}  // namespace nivelo
