// The unified diff that --diff prints for a file that would change: the
// lines of the old and the new text compared whole (line ends included),
// hunks with three lines of context, optionally in terminal colours.
#pragma once

#include <string>
#include <string_view>

namespace nivelo {

/// Whether a diff carries terminal colour sequences.
enum class DiffColor { Never, Always };

/// The unified diff from `before` to `after`, both named `name` in the
/// "--- " and "+++ " lines; empty when the texts are equal. A line is the
/// text up to and including a line feed; a last line without one is
/// followed by "\ No newline at end of file". The comparison finds a
/// shortest edit script, except where that would cost too much time: there
/// it settles for a longer one that is still correct.
std::string UnifiedDiff(std::string_view name, std::string_view before, std::string_view after,
                        DiffColor color);

}  // namespace nivelo
