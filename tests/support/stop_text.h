// The text a test's action stops the run with.
#pragma once

#include <string>

#include "base/program_stop.h"

namespace nivelo::testing {

/// The text of the stop that `action` ends with, or "" when it ends normally.
template <typename Action>
std::string StopText(Action action) {
  try {
    action();
  } catch (const ProgramStop& stop) {
    return stop.text;
  }
  return {};
}

}  // namespace nivelo::testing
