// Writing output lines.
#include "engine/output_writer.h"

#include <cstring>

#include "base/byte_scan.h"
#include "engine/run.h"
#include "base/number_format.h"
#include "engine/xray_trace.h"

namespace nivelo {
namespace {

// The prepared run of blanks; it has kChunkSlack blanks more, for the
// copies in chunks.
constexpr std::size_t kBlankRun = 4096;

// Writes `count` blanks at `out` from the prepared run; returns the end. It
// may write kChunkSlack bytes more, which every reservation of the block allows for.
char* PutBlanks(const OutputWriter& writer, char* out, std::int64_t count) {
  const auto run = static_cast<std::int64_t>(kBlankRun);
  while (count > 0) {
    std::int64_t n = count < run ? count : run;
    CopyInChunks(out, writer.blanks.data(), static_cast<std::size_t>(n));
    out += n;
    count -= n;
  }
  return out;
}

// The indentation columns written for an indentation of `indentation`.
std::int64_t WrittenIndentation(std::int64_t indentation) {
  return indentation < kMaxMargin - 1 ? indentation : kMaxMargin - 1;
}

// Writes the indentation columns 1..`indentation` at `out`, with "!" where a
// mark stands; returns the end. The marks are read in stack order: once an
// entry is not met at its column, no later entry can show on this line.
[[gnu::always_inline]] inline char* PutIndentation(const Run& run, std::int64_t indentation,
                                                   char* out) {
  std::int64_t column = 1;
  if (run.settings.marksOn) {
    const auto& marks = run.marks.markColumns;
    for (int k = 1; k <= kMaxMarks; ++k) {
      std::int64_t mark = marks[static_cast<std::size_t>(k)];
      if (mark < column || mark > indentation) break;
      out = PutBlanks(run.writer, out, mark - column);
      *out++ = '!';
      column = mark + 1;
    }
  }
  return PutBlanks(run.writer, out, indentation - column + 1);
}

// Writes the run's line end at `out`: CR LF, or LF for an LF source;
// returns the end.
char* PutLineEnd(const Run& run, char* out) {
  if (!run.reader.lfMode) *out++ = '\r';
  *out++ = '\n';
  return out;
}

// Writes the end of an output line at `out`: a form feed where the source
// line was cut at one, otherwise the line end; returns the end.
char* EndOutputLine(const Run& run, char* out) {
  if (run.reader.formFeedPending) {
    *out++ = '\f';
    return out;
  }
  return PutLineEnd(run, out);
}

}  // namespace

void OpenOutputWriter(OutputWriter& writer, ByteSink& sink) {
  writer.block.Open(sink);
  writer.blanks.assign(kBlankRun + kChunkSlack, ' ');
}

void FlushOutput(OutputWriter& writer) { writer.block.Flush(); }

void AppendNumber(OutputWriter& writer, std::int64_t value, int width) {
  char text[kMaxNumberChars];
  char* const end = text + kMaxNumberChars;
  const char* digits = FormatDecimal(end, value);
  const auto n = static_cast<int>(end - digits);
  const int pad = width > n ? width - n : 0;
  char* out = writer.block.Reserve(static_cast<std::size_t>(pad + n));
  for (int i = 0; i < pad; ++i) *out++ = ' ';
  while (digits < end) *out++ = *digits++;
  writer.block.Commit(static_cast<std::size_t>(pad + n));
}

namespace {

// Appends `length` bytes of text at `text`, then the end of the output line,
// to what `begin` (reserved from the block) holds up to `out`, and commits
// it all. A text too long for the block is handed to the sink as it lies.
// `text` has room after it for the copy in chunks.
inline void FinishOutputLine(Run& run, char* begin, char* out, const char* text,
                             std::size_t length) {
  OutputBlock& block = run.writer.block;
  if (length > OutputBlock::kLongText) {
    block.Commit(static_cast<std::size_t>(out - begin));
    block.WriteThrough(text, length);
    char* end = block.Reserve(2);
    block.Commit(static_cast<std::size_t>(EndOutputLine(run, end) - end));
    return;
  }
  CopyInChunks(out, text, length);
  out += length;
  out = EndOutputLine(run, out);
  block.Commit(static_cast<std::size_t>(out - begin));
}

// The room to reserve for the prefix and a text of `length` bytes: the
// text itself only when it goes into the block.
std::size_t RoomFor(std::size_t prefix, std::size_t length) {
  return prefix + (length > OutputBlock::kLongText ? 0 : length) + 2;
}

// Appends `lineNumber` right-aligned in 5 columns and counts it up; the
// digits are counted up in text, as an odometer does.
void AppendLineNumber(OutputWriter& writer) {
  constexpr int kWidth = 5;
  constexpr int kDigitsEnd = 16;  // the bytes after it are room for the copy
  char* const digitsEnd = writer.numberText + kDigitsEnd;
  if (writer.digitsOf != writer.lineNumber) {
    char text[kMaxNumberChars];
    char* const end = text + kMaxNumberChars;
    const char* digits = FormatDecimal(end, writer.lineNumber);
    writer.numberLength = static_cast<int>(end - digits);
    if (writer.numberLength >= kDigitsEnd || writer.lineNumber < 0) {
      // Too long to count in text: written as it is, formatted afresh each time.
      AppendNumber(writer, writer.lineNumber, kWidth);
      ++writer.lineNumber;
      return;
    }
    std::memset(writer.numberText, ' ', sizeof writer.numberText);
    std::memcpy(digitsEnd - writer.numberLength, digits,
                static_cast<std::size_t>(writer.numberLength));
    writer.digitsOf = writer.lineNumber;
  }
  // The field is the last kWidth characters, or all the digits when there
  // are more; it is copied sixteen bytes at a time into the room reserved.
  const int n = writer.numberLength;
  const int field = n > kWidth ? n : kWidth;
  char* out = writer.block.Reserve(static_cast<std::size_t>(field));
  CopyInChunks(out, digitsEnd - field, static_cast<std::size_t>(field));
  writer.block.Commit(static_cast<std::size_t>(field));

  ++writer.lineNumber;
  if (n + 1 >= kDigitsEnd) return;  // one more digit may not fit: formatted afresh
  char* digit = digitsEnd - 1;
  while (*digit == '9') *digit-- = '0';
  if (*digit == ' ') {
    *digit = '1';
    ++writer.numberLength;
  } else {
    ++*digit;
  }
  writer.digitsOf = writer.lineNumber;
}

// Writes the current line of a region left alone, after its prefixes: its
// own indentation and its text, as INDENT OWN writes it. For the layout
// pass it is a line whose place stays as it is.
void WriteLineLeftAlone(Run& run) {
  OutputWriter& writer = run.writer;
  const LineReader& reader = run.reader;
  const std::size_t length = static_cast<std::size_t>(reader.lineLength);
  if (run.held.active && !PlaceLineAsItIs(run)) return;
  if (reader.ownIndent.size() > OutputBlock::kLongText) {
    writer.block.WriteThrough(reader.ownIndent.data(), reader.ownIndent.size());
    char* out = writer.block.Reserve(RoomFor(0, length));
    FinishOutputLine(run, out, out, reader.line.data() + 1, length);
    return;
  }
  char* out = writer.block.Reserve(RoomFor(reader.ownIndent.size(), length));
  char* const begin = out;
  std::memcpy(out, reader.ownIndent.data(), reader.ownIndent.size());
  out += reader.ownIndent.size();
  FinishOutputLine(run, begin, out, reader.line.data() + 1, length);
}

// Writes the current line at `place`, where the layout pass put it: in a
// listing with the margin of the engine's own indentation; in plain output
// place - 1 columns before its text, so that the outermost level stands in
// column 0, and nothing before an empty line; blanks, or with the style's
// tabs a tab for every 8 columns and blanks for the rest; at most
// kMaxMargin columns.
[[gnu::noinline]] void WritePlacedLine(Run& run, std::int64_t place) {
  const Settings& settings = run.settings;
  OutputBlock& block = run.writer.block;
  const auto length = static_cast<std::size_t>(run.reader.lineLength);
  char* out = block.Reserve(RoomFor(static_cast<std::size_t>(kMaxMargin) + 1, length));
  char* const begin = out;
  if (settings.numbersOn || settings.marksOn || settings.xrayOn) {
    *out++ = ' ';
    if ((length > 0 || settings.marksOn) && place > 0)
      out = PutIndentation(run, WrittenIndentation(place), out);
  } else if (length > 0 && place > 1) {
    std::int64_t blanks = place - 1 < kMaxMargin ? place - 1 : kMaxMargin;
    if (settings.StyleInUse().tabs) {
      const std::int64_t tabs = blanks / 8;
      std::memset(out, '\t', static_cast<std::size_t>(tabs));
      out += tabs;
      blanks -= tabs * 8;
    }
    out = PutBlanks(run.writer, out, blanks);
  }
  FinishOutputLine(run, begin, out, run.reader.line.data() + 1, length);
}

}  // namespace

void AppendLineEnd(Run& run) {
  char* out = run.writer.block.Reserve(2);
  run.writer.block.Commit(static_cast<std::size_t>(PutLineEnd(run, out) - out));
}

namespace {

// True when the run's lines are written plainly (see plainLines).
bool WritesPlainLines(const Run& run) {
  const Settings& settings = run.settings;
  return !settings.xrayOn && !settings.numbersOn && !settings.marksOn && !run.held.active &&
         !settings.NoIndentation();
}

}  // namespace

void WritePlainLine(Run& run) {
  OutputWriter& writer = run.writer;
  run.cursor.linePending = false;
  run.cursor.writtenIndentation = run.stack.indentation;
  const std::int64_t length = run.reader.lineLength;
  const std::int64_t indentation =
      length > 0 && run.stack.indentation > 0 ? WrittenIndentation(run.stack.indentation) : 0;
  const auto margin = static_cast<std::size_t>(1 + indentation);
  char* const begin = writer.block.Reserve(RoomFor(margin, static_cast<std::size_t>(length)));
  CopyInChunks(begin, writer.blanks.data(), margin);
  FinishOutputLine(run, begin, begin + margin, run.reader.line.data() + 1,
                   static_cast<std::size_t>(length));
}

void WriteOutputLine(Run& run) {
  OutputWriter& writer = run.writer;
  if (writer.plainLines == 0) writer.plainLines = WritesPlainLines(run) ? 1 : -1;
  if (writer.plainLines > 0 && !run.reader.lineLeftAlone) {
    WritePlainLine(run);
    return;
  }
  const Settings& settings = run.settings;
  run.cursor.linePending = false;
  run.cursor.writtenIndentation = run.stack.indentation;
  if (settings.xrayOn) AppendLinePrefix(writer, run.stack);
  if (settings.numbersOn) {
    AppendLineNumber(writer);
    AppendOutput(writer, ": ");
  }
  const std::int64_t length = run.reader.lineLength;
  if (run.reader.lineLeftAlone) {
    WriteLineLeftAlone(run);
    return;
  }
  if (run.held.active) {
    // Free Pascal: the line goes at the place the layout pass gave it.
    std::int64_t place = 0;
    if (PlaceCurrentLine(run, place)) WritePlacedLine(run, place);
    return;
  }
  // Margin, indentation and text go in one piece; a mark takes the place
  // of a blank, so it adds nothing to the room needed.
  const bool indented = !settings.NoIndentation() && (length > 0 || settings.marksOn);
  const std::int64_t indentation =
      indented && run.stack.indentation > 0 ? WrittenIndentation(run.stack.indentation) : 0;
  char* out = writer.block.Reserve(
      RoomFor(static_cast<std::size_t>(1 + indentation), static_cast<std::size_t>(length)));
  char* const begin = out;
  if (!settings.NoIndentation()) {
    *out++ = ' ';
    if (indented) out = PutIndentation(run, indentation, out);
  }
  // The LineBuffer has room after the text for the copy in chunks.
  FinishOutputLine(run, begin, out, run.reader.line.data() + 1, static_cast<std::size_t>(length));
}

}  // namespace nivelo
