// The unified diff that --diff prints for a file that would change: the
// lines of the old and the new text compared whole (line ends included),
// hunks with three lines of context, optionally in terminal colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nivelo {

/// Whether a diff carries terminal colour sequences.
enum class DiffColor { Never, Always };

/// The file that a diff is of, as its "--- " and "+++ " lines name it: by
/// its name without a leading "./" (so that patch -p0 and git apply -p0 both
/// find it), printed as QuotedName prints it. A name that holds a blank or a
/// tab is followed by a tab and a time, as diff -u writes it, for patch to
/// tell where the name ends.
struct DiffFile {
  std::string_view name;     ///< The file's name in the report.
  std::int64_t oldTime = 0;  ///< When the file was last modified (ns since 1970).
  std::int64_t newTime = 0;  ///< When the new text was made (ns since 1970).
};

/// The unified diff from `before` to `after`, both the text of `file`;
/// empty when the texts are equal. A line is the
/// text up to and including a line feed; a last line without one is
/// followed by "\ No newline at end of file". The comparison finds a
/// shortest edit script, except where that would cost too much time: there
/// it settles for a longer one that is still correct.
std::string UnifiedDiff(const DiffFile& file, std::string_view before, std::string_view after,
                        DiffColor color);

}  // namespace nivelo
