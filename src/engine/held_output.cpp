// The lines of a Free Pascal run: scored, recorded, compared, or written at their place.
#include "engine/held_output.h"

#include <cstring>

#include "engine/layout_pass.h"
#include "engine/run.h"
#include "engine/style_search.h"

namespace nivelo {

namespace {

// PlaceCurrentLine for a run that does not score its lines; apart, so that
// a candidate run's lines pass through no more than a test and a call.
[[gnu::noinline]] bool PlaceUnscoredLine(Run& run, std::int64_t& place) {
  HeldOutput& held = run.held;
  const std::int64_t indentation = run.stack.indentation;
  if (held.recorded != nullptr) {
    held.recorded->Add(indentation);
    return false;
  }
  if (held.matched != nullptr) {
    const std::size_t i = held.nextLine++;
    if (held.matched->Holds(i) && (*held.kinds)[i] == LineKind::Code &&
        (*held.matched)[i] != indentation)
      throw CandidateAbandoned{};
    return false;
  }
  if (held.replayed != nullptr) {
    const std::size_t i = held.nextLine++;
    place = held.replayed->Holds(i) ? (*held.replayed)[i] : indentation;
    return true;
  }
  place = held.placed != nullptr ? held.placed->Next(indentation) : indentation;
  if (held.keptPlaces != nullptr) {
    held.keptPlaces->Add(place);
    return false;
  }
  return true;
}

}  // namespace

bool PlaceCurrentLine(Run& run, std::int64_t& place) {
  // Candidate runs are the most, and go straight to their scorer.
  HeldOutput& held = run.held;
  if (held.scorer != nullptr) {
    held.scorer->AddLine(run.stack.indentation, false);
    return false;
  }
  return PlaceUnscoredLine(run, place);
}

bool PlaceLineAsItIs(Run& run) {
  HeldOutput& held = run.held;
  if (held.scorer != nullptr) {
    held.scorer->AddLine(0, true);
    return false;
  }
  if (held.recorded != nullptr) {
    held.recorded->Add(0);
    return false;
  }
  if (held.matched != nullptr || held.replayed != nullptr) {
    ++held.nextLine;
    return held.replayed != nullptr;
  }
  if (held.placed != nullptr) {
    const std::int64_t place = held.placed->Next(0);
    if (held.keptPlaces != nullptr) {
      held.keptPlaces->Add(place);
      return false;
    }
  }
  return true;
}

std::size_t PlacedPrefixRoom() { return static_cast<std::size_t>(kMaxMargin) + 1; }

char* PutPlacedPrefix(const Run& run, std::int64_t place, std::size_t length, char* out) {
  const Settings& settings = run.settings;
  if (!settings.numbersOn && !settings.marksOn && !settings.xrayOn) {
    if (length > 0 && place > 1) {
      std::int64_t blanks = place - 1 < kMaxMargin ? place - 1 : kMaxMargin;
      if (settings.StyleInUse().tabs) {
        // A tab for every 8 columns, the rest blanks.
        const std::int64_t tabs = blanks / 8;
        std::memset(out, '\t', static_cast<std::size_t>(tabs));
        out += tabs;
        blanks -= tabs * 8;
      }
      std::memset(out, ' ', static_cast<std::size_t>(blanks));
      out += blanks;
    }
    return out;
  }
  *out++ = ' ';
  if (place > kMaxMargin - 1) place = kMaxMargin - 1;
  if (length == 0 && !settings.marksOn) return out;
  std::int64_t column = 1;
  if (settings.marksOn) {
    // The marks as the writer draws them: an ascending run from the first.
    for (int k = 1; k <= kMaxMarks; ++k) {
      const std::int64_t mark = run.marks.markColumns[static_cast<std::size_t>(k)];
      if (mark < column || mark > place) break;
      std::memset(out, ' ', static_cast<std::size_t>(mark - column));
      out += mark - column;
      *out++ = '!';
      column = mark + 1;
    }
  }
  if (place >= column) {
    std::memset(out, ' ', static_cast<std::size_t>(place - column + 1));
    out += place - column + 1;
  }
  return out;
}

}  // namespace nivelo
