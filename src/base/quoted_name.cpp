// C-style quoting of a printed name.
#include "base/quoted_name.h"

namespace nivelo {

namespace {

// True for a byte that prints as itself in a name.
bool PrintsAsItself(unsigned char c) {
  return c >= ' ' && c < 0x7F && c != '\\' && c != '"';
}

}  // namespace

std::string QuotedName(std::string_view name) {
  // An empty name passes as plain and comes back empty, without quotes.
  bool plain = true;
  for (char c : name) plain = plain && PrintsAsItself(static_cast<unsigned char>(c));
  if (plain) return std::string(name);
  std::string quoted = "\"";
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (PrintsAsItself(byte)) {
      quoted += c;
      continue;
    }
    // Every escape shares this backslash; the switch adds only what follows it.
    quoted += '\\';
    switch (byte) {
      case '\a': quoted += 'a'; break;
      case '\b': quoted += 'b'; break;
      case '\t': quoted += 't'; break;
      case '\n': quoted += 'n'; break;
      case '\v': quoted += 'v'; break;
      case '\f': quoted += 'f'; break;
      case '\r': quoted += 'r'; break;
      case '\\': quoted += '\\'; break;
      case '"': quoted += '"'; break;
      default:
        // Top two bits, then three and three: byte 233 gives 3, 5, 1, so \351. Leading zeros stay,
        // so that a digit next in the name is not read into the escape: byte 1 before "7" gives
        // \0017.
        quoted += static_cast<char>('0' + (byte >> 6));
        quoted += static_cast<char>('0' + ((byte >> 3) & 7));
        quoted += static_cast<char>('0' + (byte & 7));
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace nivelo
