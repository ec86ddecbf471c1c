// Hostile input: random bytes, control bytes, huge lines, deep nesting and
// constructs that never close. Every run must complete, keep the invariants
// of tests/properties/invariants.h, and use memory bounded by the longest
// line, never by the file.
//
// The indentation grows with every level left open, so the size of the
// output is the sum of the indentations of its lines. A million unclosed
// BEGINs on lines of their own would by the layout rules write about 10^12
// bytes; such inputs are therefore given either on one line, or with INDENT
// OFF (where no indentation is written), or at a count that keeps the
// output small. Inputs of a hundred megabytes are generated and checked as
// they stream, never held whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/reindent.h"
#include "properties/invariants.h"

namespace nivelo {
namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NIVELO_HOSTILE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define NIVELO_HOSTILE_SANITIZED 1
#endif

// Bytes produced block by block: a prefix, a unit repeated, a suffix.
class RepeatSource : public ByteSource {
 public:
  RepeatSource(std::string prefix, std::string unit, std::uint64_t count, std::string suffix)
      : prefix_(std::move(prefix)), unit_(std::move(unit)), count_(count), suffix_(std::move(suffix)) {}

  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = 0;
    while (n < capacity) {
      const std::string* part = nullptr;
      if (stage_ == 0) part = &prefix_;
      else if (stage_ == 1 && done_ < count_) part = &unit_;
      else if (stage_ == 1) { stage_ = 2; offset_ = 0; continue; }
      else if (stage_ == 2) part = &suffix_;
      else break;
      if (offset_ == part->size()) {
        offset_ = 0;
        if (stage_ == 1) ++done_;
        else ++stage_;
        continue;
      }
      std::size_t take = std::min(capacity - n, part->size() - offset_);
      std::memcpy(buffer + n, part->data() + offset_, take);
      n += take;
      offset_ += take;
    }
    return n;
  }

 private:
  std::string prefix_, unit_;
  std::uint64_t count_;
  std::string suffix_;
  int stage_ = 0;
  std::uint64_t done_ = 0;
  std::size_t offset_ = 0;
};

// Compares what is written with the bytes of an expected source, as it comes.
class ExpectSink : public ByteSink {
 public:
  explicit ExpectSink(ByteSource& expected) : expected_(expected) {}
  void Write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size && ok_; ++i) {
      if (pos_ == end_) {
        end_ = expected_.Read(buffer_, sizeof buffer_);
        pos_ = 0;
        if (end_ == 0) { ok_ = false; break; }
      }
      if (buffer_[pos_++] != data[i]) ok_ = false;
      if (ok_) ++matched_;
    }
  }
  /// True when everything written matched and nothing expected is left.
  bool Complete() {
    if (!ok_ || pos_ != end_) return false;
    char probe;
    return expected_.Read(&probe, 1) == 0;
  }
  std::uint64_t Matched() const { return matched_; }  ///< Bytes that matched.

 private:
  ByteSource& expected_;
  char buffer_[1 << 16];
  std::size_t pos_ = 0, end_ = 0;
  bool ok_ = true;
  std::uint64_t matched_ = 0;
};

// The peak resident size of this process since the last reset, in bytes.
std::uint64_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// Starts a new peak measurement; false where the system does not allow it.
bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

constexpr std::uint64_t kMiB = 1024 * 1024;

// Checks `source` under every option set of every dialect in `dialects`.
void CheckAllSets(const std::string& source, std::initializer_list<Dialect> dialects,
                  const std::string& what) {
  for (Dialect dialect : dialects) EXPECT_EQ(CheckAllOptionSets(source, dialect), "") << what;
}

std::string Repeat(const std::string& unit, std::size_t count) {
  std::string text;
  text.reserve(unit.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

// --- bytes of every kind ---------------------------------------------------

TEST(HostileInput, RandomBytesAndTokens) {
  // Tokens that steer the engine, mixed with bytes of every value.
  static const char* const kTokens[] = {
      "BEGIN ", "END", "END.", "END;", "(", ")", "(*", "*)", "{", "}", "<*", "*>", "<", ">",
      "'", "\"", ";", ":", "$", "--", "\r\n", "\n", "\r", "\f", "\t", " ", "RECORD ", "CASE ",
      "OF ", "PROCEDURE ", "FUNCTION ", "WITH ", "DO ", "UNIT ", "PUBLIC ", "ELSE ", "REPEAT ",
      "UNTIL ", "LOOP ", "ENDLOOP ", "VAR ", "TYPE ", "FORWARD;", "x", "1", "_", "e"};
  std::mt19937 random(20261223);
  for (int round = 0; round < 150; ++round) {
    std::string source;
    std::size_t length = random() % 1500;
    for (std::size_t i = 0; i < length; ++i) {
      unsigned pick = random() % 100;
      if (pick < 35) {
        source += static_cast<char>(random() % 256);
      } else if (pick < 36) {
        source += '\x1a';  // rarely, or little would follow it
      } else {
        source += kTokens[random() % (sizeof kTokens / sizeof kTokens[0])];
      }
    }
    for (Dialect dialect : kAllDialects) {
      ASSERT_EQ(CheckAllOptionSets(source, dialect), "") << "round " << round;
      for (const OptionSet& set : InvariantOptionSets(dialect))
        ASSERT_EQ(CheckShortReadsAgree(source, set.settings), "") << "round " << round;
    }
  }
}

TEST(HostileInput, ControlBytesAreOrdinaryText) {
  const std::string cases[] = {
      std::string("a\0b\r\n\0\r\n", 8),       // NUL bytes
      std::string(1000, '\0'),                  // nothing but NUL
      "\xff\xfe\x80\r\n\xff",                  // bytes above 127
      "a\rb\rc",                                // lone CR line ends
      "a\nb\r\nc\rd",                           // mixed line ends after an LF first
      "\r\n\r\n\r",                             // only line ends
      "BEGIN\r\n  x;\x1a  y;\r\nEND.\r\n",    // Ctrl-Z in mid-line ends the text
      "\x1a\r\nBEGIN",                          // Ctrl-Z first: nothing
      "a\r\r\n\n\rb",                           // CR CR LF LF CR
      "BEGIN\x01\x02\x03\x7f END;\r\n",       // other control bytes inside words
      "x := '\0\xff'; { \0 } (* \x1b *)\r\n",  // control bytes in strings and comments
  };
  for (const std::string& source : cases)
    CheckAllSets(source, {Dialect::Turbo, Dialect::Zam286}, "control bytes");
  // Nothing after the Ctrl-Z is read; the text before it is the last line.
  EXPECT_EQ(ReindentMemory("BEGIN\r\n  x;\x1a  y;\r\nEND.\r\n", Settings{}).output,
            "  BEGIN\r\n    x;\r\n");
  EXPECT_EQ(ReindentMemory(std::string("a\0b", 3), Settings{}).output, std::string("    a\0b\r\n", 9));
}

TEST(HostileInput, NulBytesEverywhere) {
  std::string source = Repeat(std::string("BEGIN\0x := '\0';\0(*\0*)\0{\0}\r\n\0\0END\0;\r\n", 34), 2000);
  CheckAllSets(source, {Dialect::Turbo, Dialect::CZam}, "NUL bytes");
}

TEST(HostileInput, OnlyFormFeeds) {
  // One line of a million form feeds: one run, so an empty line cut at a
  // form feed and the empty rest after it.
  Settings defaults;
  std::string feeds(1000000, '\f');
  EXPECT_EQ(ReindentMemory(feeds, defaults).output, " \f \r\n");
  CheckAllSets(feeds, {Dialect::Turbo}, "a line of form feeds");
  // A hundred thousand lines that hold one form feed each.
  CheckAllSets(Repeat("\f\r\n", 100000), {Dialect::Turbo}, "lines of form feeds");
  CheckAllSets(Repeat("\f \f\t\f", 10000), {Dialect::Turbo}, "form feeds and blanks");
}

// --- size ----------------------------------------------------------------

TEST(HostileInput, OneMebibyteLine) {
  std::string line = Repeat("abc := (x + 'q;'); BEGIN y: z; {c} END; ", 26000).substr(0, kMiB);
  std::string source = "PROGRAM p;\r\n" + line + "\r\nEND.\r\n";
  CheckAllSets(source, {Dialect::Turbo, Dialect::Zam5100}, "1 MiB line");
}

TEST(HostileInput, HundredMegabytesWithoutALineEnd) {
  // Streamed in and checked as it streams out: the text of the one line,
  // after the margin and the indentation of 3, then a line end.
  const std::string unit = "abc := def + 12345 * (ghi - jkl);";
  const std::uint64_t count = 100 * kMiB / unit.size();
  RepeatSource in("", unit, count, "");
  RepeatSource expected("    ", unit, count, "\r\n");
  ExpectSink out(expected);
  MemorySink console;
  bool measured = ResetPeakResident();
  std::uint64_t before = PeakResidentBytes();
  RunReindent(Settings{}, in, out, console);
  std::uint64_t peak = PeakResidentBytes();
  EXPECT_TRUE(out.Complete()) << "output differs after " << out.Matched() << " bytes";
  EXPECT_EQ(console.bytes, "");
#ifndef NIVELO_HOSTILE_SANITIZED
  // The line is held whole (it must be written whole), a few times over at
  // most; the sanitizer's allocator keeps freed blocks, so it is not measured
  // there.
  if (measured) {
    EXPECT_LT(peak - std::min(peak, before), 4 * count * unit.size() + 64 * kMiB);
  }
#else
  (void)measured;
  (void)peak;
  (void)before;
#endif
}

// --- nesting -------------------------------------------------------------

TEST(HostileInput, HundredThousandNestedBracketsInADeclaration) {
  const std::size_t n = 100000;
  // Opened and closed on one line, and opened on one line and closed on a
  // later one, with text in between that the open levels indent.
  std::string oneLine = "TYPE\r\n  t = " + std::string(n, '(') + "a" + std::string(n, ')') + ";\r\nVAR v: t;\r\n";
  std::string overLines = "TYPE\r\n  t = " + std::string(n, '(') + "\r\na,\r\nb" + std::string(n, ')') + ";\r\n";
  for (const std::string& source : {oneLine, overLines})
    CheckAllSets(source, {Dialect::Turbo, Dialect::Pascal86}, "nested brackets in a declaration");
}

TEST(HostileInput, HundredThousandNestedBracketsInARoutineHeading) {
  const std::size_t n = 100000;
  // The heading skip passes over nested brackets, their semicolons and
  // comments; it must end at the ";" after the last ")".
  std::string oneLine = "PROCEDURE p" + std::string(n, '(') + "a: integer; (* ; *) b: char" +
                        std::string(n, ')') + ";\r\nBEGIN\r\nEND;\r\n";
  std::string overLines = "PROCEDURE p" + Repeat("(\r\n", n) + "x;" + Repeat(")\r\n", n) + ";\r\nBEGIN\r\nEND;\r\n";
  std::string withComments = "FUNCTION f" + Repeat("((* ) *)", n / 2) + "y" + std::string(n / 2, ')') +
                             ": integer;\r\nBEGIN\r\nEND;\r\n";
  for (const std::string& source : {oneLine, overLines, withComments}) {
    CheckAllSets(source, {Dialect::Turbo}, "nested brackets in a heading");
    EXPECT_EQ(ReindentMemory(source, Settings{}).console, "") << "the heading must end";
  }
  // Brackets that never close: the skip ends with the input.
  std::string unclosed = "PROCEDURE p" + std::string(n, '(') + "a;\r\nb;\r\n";
  EXPECT_EQ(ReindentMemory(unclosed, Settings{}).console, " ** premature end of file  \n");
  CheckAllSets(unclosed, {Dialect::Turbo}, "unclosed brackets in a heading");
}

TEST(HostileInput, AMillionBeginsWithoutEnd) {
  const std::size_t n = 1000000;
  // On one line: the following line is 2,000,000 columns further in, of
  // which the first 254 are written after the margin blank.
  std::string oneLine = Repeat("BEGIN ", n) + "\r\nx;\r\n";
  for (const char* set : {"default", "MARK", "XRAY"})
    for (const OptionSet& s : InvariantOptionSets(Dialect::Turbo))
      if (s.name == set) {
        EXPECT_EQ(CheckReindentProperties(oneLine, s.settings), "") << s.name;
      }
  Settings defaults;
  std::string out = ReindentMemory(oneLine, defaults).output;
  EXPECT_EQ(out.size(), 1 + 1 + 6 * n - 1 + 2 + 1 + 254 + 2 + 2);

  // On lines of their own, with INDENT OFF: the stacks saturate (90 levels,
  // 240 marks) while the indentation counter keeps growing.
  std::string ownLines = Repeat("BEGIN\r\n", n) + "x;\r\n";
  Settings off;
  off.indent = IndentMode::Off;
  off.marksOn = true;
  EXPECT_EQ(CheckReindentProperties(ownLines, off), "");
  off.numbersOn = true;
  EXPECT_EQ(CheckReindentProperties(ownLines, off), "");

  // With INDENT ON and MARK, at a count whose output stays small.
  std::string some = Repeat("BEGIN\r\n", 2000) + "x;\r\n";
  CheckAllSets(some, {Dialect::Turbo}, "2000 BEGINs");
}

TEST(HostileInput, AMillionEnds) {
  std::string ends = "PROGRAM p;\r\n" + Repeat("END\r\n", 1000000);
  for (const OptionSet& set : InvariantOptionSets(Dialect::Turbo)) {
    // The sets that change what an END does or writes: marks and traces.
    if (set.name == "default" || set.name == "MARK" || set.name == "XRAY") {
      EXPECT_EQ(CheckReindentProperties(ends, set.settings), "") << set.name;
    }
  }
  std::string onOneLine = "BEGIN\r\n" + Repeat("END UNTIL ENDLOOP ", 100000) + "\r\nx;\r\n";
  CheckAllSets(onOneLine, {Dialect::Zam286}, "closing words on one line");
}

// --- things that never close ---------------------------------------------

struct Unclosed {
  const char* name;
  Dialect dialect;
  std::string opener;  // starts the construct on the first line
  std::string line;    // each further line, without anything that closes it
  std::size_t lines;   // how many such lines follow
};

const Unclosed kUnclosed[] = {
    {"star comment", Dialect::Turbo, "(*", "text ; BEGIN END. { } ' \" ( ) :=", 1000000},
    {"brace comment", Dialect::Turbo, "{", "text ; BEGIN END. (* *) ' \" ( ) :=", 100000},
    {"angle comment", Dialect::CZam, "<*", "text ; BEGIN END. { } ' \" ( ) :=", 100000},
    {"string", Dialect::Turbo, "x := '", "text ; BEGIN END. { } (* \" ( ) :=", 100000},
    {"angle skip", Dialect::Pascal86, "TYPE t = <", "text ; BEGIN END. { } ' \" ( ) :=", 100000},
    {"heading", Dialect::Turbo, "PROCEDURE p", "text BEGIN END. { } ' \" , :=", 100000},
};

TEST(HostileInput, ConstructsThatNeverClose) {
  for (const Unclosed& c : kUnclosed) {
    std::string source = c.opener + "\r\n" + Repeat(c.line + "\r\n", c.lines);
    Settings settings;
    settings.dialect = c.dialect;
    ReindentResult result = ReindentMemory(source, settings);
    EXPECT_EQ(result.console, " ** premature end of file  \n") << c.name;
    EXPECT_EQ(CheckReindentOutput(source, settings, result.output, result.console).error, "")
        << c.name;
  }
}

TEST(HostileInput, MemoryStaysBoundedByTheLongestLine) {
  // A hundred megabytes of an unclosed comment, streamed: every line is
  // written as it is reached, so memory does not grow with the file.
  const std::string line(98, 'w');
  const std::uint64_t lines = 100 * kMiB / (line.size() + 2);
  RepeatSource in("(*\r\n", line + "\r\n", lines, "");
  RepeatSource expected("      (*\r\n", "      " + line + "\r\n", lines, "");
  ExpectSink out(expected);
  MemorySink console;
  bool measured = ResetPeakResident();
  std::uint64_t before = PeakResidentBytes();
  RunReindent(Settings{}, in, out, console);
  std::uint64_t peak = PeakResidentBytes();
  EXPECT_TRUE(out.Complete()) << "output differs after " << out.Matched() << " bytes";
  EXPECT_EQ(console.bytes, " ** premature end of file  \n");
  if (measured) {
    EXPECT_LT(peak - std::min(peak, before), 32 * kMiB);
  }
}

}  // namespace
}  // namespace nivelo
