// A table-driven command-line parser. The caller describes what it accepts in
// two tables: positional parameters, filled in the order in which plain words
// appear, and named options, found by name (or an abbreviation of it) after a
// "/". Each row says what kind of value it takes; the parser checks the value,
// stores it in the row and marks the row as given. The first error ends the
// parse and is returned as a complaint, for the caller to report. The parser
// knows nothing of the program's own options; whether a word names a file or
// a directory it asks of the file system it is given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/complaint.h"
#include "platform/file_system.h"

namespace nivelo {

/// What kind of value a row takes. Codes outside 0 to 4 are table faults.
enum class OptionKind : std::uint8_t {
  Switch = 0,      ///< nothing, ON or OFF
  Numeric = 1,     ///< a signed 32-bit number, decimal or "$" hexadecimal
  Choice = 2,      ///< any text, kept as written, decoded later by MatchChoice
  OutputFile = 3,  ///< any text, upper-cased ("-" names standard output)
  InputFile = 4,   ///< the name of an existing file, upper-cased, or a
                   ///< positional "-" for standard input; for both, the
                   ///< row also keeps the name as written
};

/// The positional file value that names a standard stream rather than a file.
inline constexpr char kStreamName[] = "-";

/// One row of an option table.
struct OptionRecord {
  OptionKind kind = OptionKind::Switch;  ///< The kind of value the row takes.
  bool given = false;                    ///< A valid value has been stored.
  std::string name;                      ///< The full name, upper case, at most 8 characters.
  std::int32_t number = 0;               ///< The value of a Numeric row.
  std::string value;                     ///< The default before parsing, the value after; for an
                                         ///< InputFile row the default is the default extension.
  std::string spelling{};                ///< A file row's value as the user wrote it, not
                                         ///< upper-cased (with the default extension when
                                         ///< one was added): the name for the file system.
};

/// A table of rows; row numbers count from 1.
using OptionTable = std::vector<OptionRecord>;

/// Fills both tables from the command-line words, positional values first,
/// then the named options; the first error is returned (a word of a path
/// into a missing directory as PathNotFound, every other one as the
/// parser's), the tables filled as far as the parse got. Whether a word
/// names a file, or a path into a directory, is asked of `files`.
MaybeComplaint ParseCommandLine(const std::vector<std::string>& words, OptionTable& positional,
                                OptionTable& named, const FileSystem& files);

/// Fills the named rows from the collected option text ("/NAME:VALUE/..."),
/// file values looked up in `files`; the first error is returned.
MaybeComplaint ParseOptionText(std::string_view optionText, OptionTable& named,
                               const FileSystem& files);

/// The row number (1-based) that the name or abbreviation `name` selects;
/// 0 when it selects none, -1 when it fits more than one.
int FindOption(std::string_view name, const OptionTable& named);

/// The 1-based field of `choices` (fields of `width` characters, blank-padded)
/// that the upper-cased `value` begins; 0 when none, -1 when more than one.
int MatchChoice(std::string_view value, int width, std::string_view choices);

/// Reads a Numeric value into `number`; false (and 0) when it is not one.
bool ParseNumber(std::string_view text, std::int32_t& number);

/// True when `optionText` ("/NAME:VALUE/...") reads as options for `named`
/// without an error, file values looked up in `files`; `named` itself is
/// left as it is.
bool FitsAsOptions(std::string_view optionText, const OptionTable& named, const FileSystem& files);

/// True when `word`, read as a path in `files`, names a file in a directory
/// that does not exist, and reads so on purpose: some directory below the
/// root that it names exists, or it is relative, and its first missing
/// directory is no file's name either (as written, or with
/// `defaultExtension` when that holds no "."), as "prog" is in "prog/zz"
/// with prog.zam beside it.
bool NamesPathInMissingDirectory(std::string_view word, std::string_view defaultExtension,
                                 const FileSystem& files);

/// True when `word` has the shape of another tool's option: "-" and a letter.
bool LooksLikeDashOption(std::string_view word);

/// The message for a word such as "-K:U", which names no file and looks like
/// an option of another tool: it names the word and its "/" form.
std::string DashOptionMessage(std::string_view word);

}  // namespace nivelo
