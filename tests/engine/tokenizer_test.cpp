// The pass over inert text: where it stops, for each dialect's syntax table,
// sixteen bytes at a time and one byte at a time alike, held to a plain
// byte-by-byte reading of the same rules, on written cases and on every line
// of the Free Pascal sources.
#include "engine/tokenizer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/line_buffer.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

namespace fs = std::filesystem;

// The rules read byte by byte: a plain byte is passed over, a stop stops,
// a letter begins a word, which stops the pass when it may be a keyword and
// is passed over whole otherwise.
TextStop ReadByByte(const SyntaxTable& syntax, const KeywordTable& table, const char* line,
                    std::int64_t pos) {
  const auto* text = reinterpret_cast<const unsigned char*>(line);
  for (;;) {
    const SyntaxClass kind = syntax.classes[text[pos]];
    if (kind == SyntaxClass::Stop) return {pos, 0};
    if (kind == SyntaxClass::Plain) {
      ++pos;
      continue;
    }
    std::int64_t end = pos + 1;
    while (IsWordChar(Fold(text[end]))) ++end;
    const std::int64_t length = end - pos;
    if (length <= kKeyLength && MayBeKeyword(table, Fold(text[pos]), Fold(text[pos + 1]), length))
      return {pos, end};
    pos = end;
  }
}

// The stops of `text` as a scan meets them, as "word@POS" and "c@POS",
// with the pass `next`: from a stop, the scan goes on after it.
template <typename Next>
std::string StopsOf(const std::string& text, Next next) {
  LineBuffer line;
  line.Assign(text.data(), text.size(), false);
  std::string stops;
  for (std::int64_t pos = 1;;) {
    const TextStop stop = next(line.data(), pos);
    if (stop.pos > static_cast<std::int64_t>(text.size())) break;
    if (!stops.empty()) stops += ' ';
    if (stop.wordEnd != 0) {
      stops += text.substr(static_cast<std::size_t>(stop.pos - 1),
                           static_cast<std::size_t>(stop.wordEnd - stop.pos));
      pos = stop.wordEnd;
    } else {
      stops += text[static_cast<std::size_t>(stop.pos - 1)];
      pos = stop.pos + 1;
    }
    stops += "@" + std::to_string(stop.pos);
  }
  return stops;
}

// The stops of lines with each of the three ways, which must agree.
class Stops {
 public:
  explicit Stops(Dialect dialect)
      : syntax_(SyntaxTableOf(dialect)), table_(DialectKeywordTable(dialect)) {}

  // The stops of `text`; the failures say where the ways disagree.
  std::string Of(const std::string& text) {
    InertPass<ClassifyBytes> fast(syntax_, table_);
    InertPass<ClassifyBytesPortable> portable(syntax_, table_);
    const std::string plain = StopsOf(text, [&](const char* line, std::int64_t pos) {
      return ReadByByte(syntax_, table_, line, pos);
    });
    // Once afresh at every stop, once keeping what the pass learnt from stop
    // to stop, as the scan does.
    const std::string fresh = StopsOf(text, [&](const char* line, std::int64_t pos) {
      fast.StartLine(line);
      return fast.Next(pos);
    });
    bool started = false;
    const std::string kept = StopsOf(text, [&](const char* line, std::int64_t pos) {
      if (!started) portable.StartLine(line);
      started = true;
      return portable.Next(pos);
    });
    EXPECT_EQ(fresh, plain) << text;
    EXPECT_EQ(kept, plain) << text;
    return plain;
  }

 private:
  const SyntaxTable& syntax_;
  const KeywordTable table_;
};

TEST(Tokenizer, StopsOfWrittenLines) {
  struct Case {
    Dialect dialect;
    const char* text;
    const char* stops;
  };
  const Case cases[] = {
      {Dialect::Turbo, "begin x := 1; end", "begin@1 :@9 ;@13 end@15"},
      {Dialect::Turbo, "   writeln('a'); {c}", "(@11 '@12 '@14 )@15 ;@16 {@18"},
      // A word whose letters follow a digit or "_" begins there.
      {Dialect::Turbo, "1begin _end x_begin", "begin@2 end@9"},
      // Longer than a keyword, or crossing sixteen bytes, or both.
      {Dialect::Turbo, "implementationx implementation", "implementation@17"},
      {Dialect::Turbo, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx begin", "begin@37"},
      {Dialect::Turbo, "             begin       procedure", "begin@14 procedure@26"},
      // Each dialect's own openers: "{" in TURBO, "--" and "<*" in the others.
      {Dialect::Turbo, "a - b { <", "{@7 <@9"},
      {Dialect::Pascal86, "a - b { <", "-@3 <@9"},
      {Dialect::Zam286, "x$y", "$@2"},
      // National letters, tabs and the rest are plain.
      {Dialect::Turbo, "\xe9t\xe9\tend", "end@5"},
      {Dialect::Turbo, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Stops(c.dialect).Of(c.text), c.stops) << c.text;
}

TEST(Tokenizer, EveryLineOfTheFreePascalSourcesStopsAlike) {
  const fs::path corpus = "/usr/share/fpcsrc/3.2.2/rtl";
  if (!fs::exists(corpus)) GTEST_SKIP() << "no Free Pascal sources at " << corpus;
  Stops turbo(Dialect::Turbo), zam(Dialect::CZam);
  std::size_t lines = 0;
  for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pp") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::istringstream split(text.str());
    for (std::string line; std::getline(split, line); ++lines) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      turbo.Of(line);
      zam.Of(line);
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(lines, 10000u);
}

}  // namespace
}  // namespace nivelo
