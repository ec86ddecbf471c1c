// The process's standard streams. Standard output carries the program's own
// text (banner, messages, question, listing), or the re-indented text when the
// output is named "-"; standard error then takes the program's own text.
// Standard input gives the one-character answer to the overwrite question, or
// the source when the input is named "-".
#pragma once

#include <string_view>

#include "base/byte_stream.h"

namespace nivelo {

/// Opens each of standard input, output and error that is closed on
/// /dev/null, so that no file the program opens later takes its number and
/// receives text meant for a stream. Called first, before anything is
/// opened. False when /dev/null cannot be opened for a closed stream.
bool OpenClosedStandardStreams();

/// The exit code of a run whose reader has gone: what a shell shows for a
/// program that a closed pipe ended (128 + SIGPIPE).
inline constexpr int kReaderGoneExit = 141;

/// Ends the process the way a closed pipe ends a program that leaves it to
/// the system (killed by SIGPIPE), once the run has cleaned up; exits with
/// kReaderGoneExit should the signal not end it.
[[noreturn]] void EndAsReaderGone();

/// Standard output as a sink, written at once (nothing is held back, so the
/// question is on the screen before its answer is read). A failed write
/// stops the run with the write-failure number; a closed pipe or a file
/// size limit counts as a failed write rather than ending the process (as
/// the signal policy that the program installs at its start has it), so
/// that the run can still clean up. A pipe whose reader has gone stops it
/// without a word, with kReaderGoneExit.
class StandardOutput : public ByteSink {
 public:
  /// Writes the whole block at once.
  void Write(const char* data, std::size_t size) override;
};

/// Standard error as a sink, written at once; failures as for StandardOutput.
class StandardError : public ByteSink {
 public:
  /// Writes the whole block at once.
  void Write(const char* data, std::size_t size) override;
};

/// Standard input as a source of blocks. A failed read stops the run with
/// the read-failure number.
class StandardInput : public ByteSource {
 public:
  /// Reads the next block of up to `capacity` bytes; 0 at the end.
  std::size_t Read(char* buffer, std::size_t capacity) override;
};

/// Writes `text` on standard output; false when that failed.
bool WriteStandardOutput(std::string_view text);

/// Writes `text` on standard error; false when that failed.
bool WriteStandardError(std::string_view text);

/// True when standard output is a terminal.
bool StandardOutputIsTerminal();

/// True when standard input is a terminal.
bool StandardInputIsTerminal();

/// Reads exactly one byte from standard input: the byte (0 to 255), or -1 at
/// the end of the input or when there is none to read.
int ReadStandardInputByte();

}  // namespace nivelo
