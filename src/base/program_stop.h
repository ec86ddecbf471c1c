// The one way a run ends early. Whatever stops the program on purpose (an
// option error, a fatal error, a failed file operation, a declined overwrite)
// throws a ProgramStop; only the program's entry point catches it, prints its
// text on standard output and exits with its code. Tests catch it to check
// messages word for word.
#pragma once

#include <string>
#include <string_view>

namespace nivelo {

/// A controlled stop: the exact text for standard output and the exit code.
struct ProgramStop {
  std::string text;  ///< Printed as it stands (it carries its own line ends).
  int exitCode;      ///< 1 for program errors, the DOS error number for I/O.
};

/// Stops the run with an empty line, "*** NIVELO ERROR ***" and `message`.
[[noreturn]] void FatalError(std::string_view message);

}  // namespace nivelo
