// What is wrong with a word of a run, as a value. The parsers of the words
// (options, flags, the house style, settings files) return a complaint
// instead of stopping the run, and whoever asked them turns it into the
// stop: for the command line as it is, for a settings file with the file
// and the line in front. The words in front of every message are put
// there here, and only here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/program_stop.h"
#include "platform/dos_errors.h"

namespace nivelo {

/// Who complains, which decides how the message reads.
enum class ComplaintKind : std::uint8_t {
  Parameters,    ///< The option parser: "Parameters: MESSAGE".
  Fatal,         ///< A choice value that fits no choice, or a name clash:
                 ///< an empty line, then "*** NIVELO ERROR ***MESSAGE".
  Program,       ///< The flags, the file words, the settings files: "nivelo: MESSAGE".
  PathNotFound,  ///< A path into a directory that is not there: the message is
                 ///< the path, reported as a failed file operation.
};

/// One complaint.
struct Complaint {
  ComplaintKind kind = ComplaintKind::Program;  ///< Who complains.
  std::string message;  ///< Without the words in front of it and without a line end.
};

/// What a parser returns: nothing when the words are fine.
using MaybeComplaint = std::optional<Complaint>;

/// The stop for a complaint about the words of the command line; its exit
/// code is 1, or the DOS error number of a path not found.
ProgramStop StopFor(const Complaint& complaint);

/// The stop for a complaint about a word on line `line` of the settings
/// file at `path`: "PATH:LINE: " and the message (a fatal one with its
/// "*** NIVELO ERROR ***"), each run of characters between blanks cut
/// after its first 40 bytes ("...") and every byte that does not print
/// written as a C escape, so that a settings file that stands for another
/// file shows no more of it than a word's start. Exit code 1.
ProgramStop SettingsFileStop(const std::string& path, std::size_t line, const Complaint& complaint);

/// Throws StopFor(`complaint`) when there is one.
void StopOn(const MaybeComplaint& complaint);

/// Stops the run with a complaint of the program's own ("nivelo: ...").
[[noreturn]] void ProgramError(std::string_view message);

/// A line of the program's own about its words or files, for a warning as
/// for a stop: "nivelo: ", `message` and a line end.
std::string ProgramLine(std::string_view message);

}  // namespace nivelo
