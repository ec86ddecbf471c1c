// The one way a run fails. Whatever stops the program on purpose (an option
// error, a fatal error, a failed file operation) throws a ProgramStop; only
// the program's entry point catches it, prints its text on the program's
// console and exits with its code. A run that ends early but well (the help,
// a "no" to the overwrite question) throws nothing. Tests catch it to check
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

/// What a fatal error starts with, after an empty line.
inline constexpr char kErrorHeading[] = "*** NIVELO ERROR ***";

/// The text of a fatal error: an empty line, kErrorHeading, `message` (which
/// brings its own blanks) and a line end.
std::string FatalErrorText(std::string_view message);

/// Stops the run with FatalErrorText(`message`).
[[noreturn]] void FatalError(std::string_view message);

/// The exit code of a run that a failure inside the program stopped: the
/// memory ran out, or something failed that the program has no answer for.
/// Kept apart from 1, which also means that a file would change.
inline constexpr int kInternalFailureExitCode = 70;

/// In a catch block: the failure being handled in a few words, "out of
/// memory" when it is one. Needs no memory of its own.
const char* CurrentFailureWords() noexcept;

}  // namespace nivelo
