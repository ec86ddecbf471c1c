// The lines of a Free Pascal run: scored, recorded, compared, or written at their place.
#include "engine/held_output.h"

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

// The local constructs (LocalConstruct) open on the stack: a CASE
// statement's level, an else-if chain's. After an overflow any may be.
unsigned OpenConstructs(const IndentStack& stack) {
  if (stack.overflowed) return kInAny;
  unsigned in = kInNone;
  for (int d = 1; d <= stack.depth; ++d) {
    const IndentLevel& level = stack.entries[static_cast<std::size_t>(d)];
    if (level.caseBlock) in |= 1u << static_cast<unsigned>(LocalConstruct::Case);
    if (level.chained) in |= 1u << static_cast<unsigned>(LocalConstruct::Chain);
  }
  return in;
}

}  // namespace

bool PlaceCurrentLine(Run& run, std::int64_t& place) {
  // Candidate runs are the most, and go straight to their scorer.
  HeldOutput& held = run.held;
  if (held.scorer != nullptr) {
    held.scorer->AddLine(run.stack.indentation, false, OpenConstructs(run.stack));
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

}  // namespace nivelo
