// Copying the rest of the text after the final END and its period.
#include "engine/copy_through.h"

#include <cstring>
#include <string>

#include "engine/held_output.h"
#include "engine/run.h"

namespace nivelo {
namespace {

// Takes note of the lines of `text` for a run that places its lines: one for
// the text and one more after each run of form feeds in it, as the source's
// lines are counted.
void PlaceLinesAsTheyAre(Run& run, const std::string& text) {
  PlaceLineAsItIs(run);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\f' && (i + 1 == text.size() || text[i + 1] != '\f')) PlaceLineAsItIs(run);
  }
}

}  // namespace

void CopyThrough(Run& run) {
  LineReader& reader = run.reader;
  OutputWriter& writer = run.writer;
  const bool counting = run.held.active && run.held.Silent();
  if (reader.formFeedPending) {
    // The rest of the END line, after the form feed that ended its written
    // part: the other form feeds of the run, the text and the line end.
    if (counting) {
      PlaceLinesAsTheyAre(run, reader.formFeedRest);
    } else {
      for (std::size_t k = 1; k < reader.formFeedRun; ++k) AppendOutput(writer, "\f");
      AppendOutput(writer, reader.formFeedRest);
      AppendOutput(writer, reader.rawLineEnd);
      writer.copyLeftOpen = reader.rawLineEnd.empty() && !reader.formFeedRest.empty();
    }
    reader.formFeedPending = false;
    reader.formFeedRest.clear();
  }
  if (counting) {
    while (!AtEndOfText(reader)) {
      ReadRawLine(reader, reader.raw);
      PlaceLinesAsTheyAre(run, reader.raw);
    }
    return;
  }
  const char* data = nullptr;
  std::size_t size = 0;
  while (TakeRawBytes(reader, data, size)) {
    AppendOutput(writer, data, size);
    const char last = data[size - 1];
    writer.copyLeftOpen = last != '\n' && last != '\r' && last != '\f';
  }
}

void EndCopiedLine(Run& run) {
  if (!run.writer.copyLeftOpen) return;
  run.writer.copyLeftOpen = false;
  AppendLineEnd(run);
}

}  // namespace nivelo
