// Holding the lines of a Free Pascal run and writing them out with the
// indentation the layout pass gives them.
#include "engine/held_output.h"

#include "engine/layout_pass.h"
#include "engine/run.h"
#include "engine/style_search.h"

namespace nivelo {
namespace {

// Appends the prefix of a line written with indentation `f`: in a listing
// (NUMBERS, MARK or X-ray) the blank, then the columns with their marks; in
// plain output f - 1 blanks, so that the outermost level stands in column 0,
// and nothing before an empty line.
void AppendPrefix(const Run& run, std::size_t index, std::int64_t f, std::string& out) {
  const Settings& settings = run.settings;
  const HeldLine& line = run.held.lines[index];
  // The margin is bounded as the writer bounds it: at most kMaxMargin
  // columns before the text.
  if (!settings.numbersOn && !settings.marksOn && !settings.xrayOn) {
    if (line.textLength > 0 && f > 1)
      out.append(static_cast<std::size_t>(f - 1 < kMaxMargin ? f - 1 : kMaxMargin), ' ');
    return;
  }
  out += ' ';
  if (f > kMaxMargin - 1) f = kMaxMargin - 1;
  if (line.textLength == 0 && !settings.marksOn) return;
  std::int64_t column = 1;
  if (settings.marksOn) {
    const auto& marks = run.held.lineMarks[index];
    for (std::uint32_t k = 0; k < marks.second; ++k) {
      std::int64_t mark = run.held.markPool[marks.first + k];
      if (mark > f) break;
      out.append(static_cast<std::size_t>(mark - column), ' ');
      out += '!';
      column = mark + 1;
    }
  }
  if (f >= column) out.append(static_cast<std::size_t>(f - column + 1), ' ');
}

std::uint32_t CappedLength(std::size_t length) {
  return length > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(length);
}

}  // namespace

void RecordHeldLine(Run& run, std::size_t textLength) {
  HeldOutput& held = run.held;
  if (held.scorer) {
    held.scorer->AddLine(run.stack.indentation, false);
    return;
  }
  held.lines.push_back({run.writer.block.Size(), run.stack.indentation, CappedLength(textLength), false});
  if (run.settings.marksOn) {
    // The marks the writer would draw: an ascending run from the first.
    const auto first = static_cast<std::uint32_t>(held.markPool.size());
    std::int64_t column = 1;
    for (int k = 1; k <= kMaxMarks; ++k) {
      std::int64_t mark = run.marks.markColumns[static_cast<std::size_t>(k)];
      if (mark < column) break;
      held.markPool.push_back(mark);
      column = mark + 1;
    }
    held.lineMarks.emplace_back(first, static_cast<std::uint32_t>(held.markPool.size()) - first);
  }
}

bool HoldLineAsItIs(Run& run, std::size_t textLength) {
  HeldOutput& held = run.held;
  if (held.scorer) {
    held.scorer->AddLine(0, true);
    return false;
  }
  held.lines.push_back({run.writer.block.Size(), 0, CappedLength(textLength), true});
  if (run.settings.marksOn) held.lineMarks.emplace_back(0, 0);
  return true;
}

void HoldCopiedLine(Run& run, const std::string& raw) {
  if (HoldLineAsItIs(run, raw.size())) AppendOutput(run.writer, raw);
}

std::vector<std::int64_t> PlaceHeldLines(const Run& run) {
  const HeldOutput& held = run.held;
  std::vector<std::int64_t> placed;
  placed.reserve(held.lines.size());
  for (const HeldLine& line : held.lines) placed.push_back(line.written);
  // The layout pass needs the source's lines, one for each line written.
  if (held.classification != nullptr && held.classification->kinds.size() == placed.size())
    PlaceLinesInPlace(*held.classification, placed);
  return placed;
}

void ReleaseHeldOutput(Run& run) {
  HeldOutput& held = run.held;
  OutputWriter& writer = run.writer;
  const std::vector<std::int64_t> placed = PlaceHeldLines(run);

  constexpr std::size_t kChunk = 1 << 16;
  std::string out;
  out.reserve(kChunk + 4096);
  std::size_t from = 0;
  auto send = [&]() {
    if (!out.empty()) writer.block.Sink().Write(out.data(), out.size());
    out.clear();
  };
  for (std::size_t i = 0; i < held.lines.size(); ++i) {
    const HeldLine& line = held.lines[i];
    out.append(writer.block.Data() + from, line.at - from);
    from = line.at;
    if (!line.copied) AppendPrefix(run, i, placed[i], out);
    if (out.size() >= kChunk) send();
  }
  out.append(writer.block.Data() + from, writer.block.Size() - from);
  send();
  writer.block.Clear();
  held.lines.clear();
  held.lineMarks.clear();
  held.markPool.clear();
}

}  // namespace nivelo
