// The help viewer: pages the program's help file on the terminal, or
// writes it as plain text into a pipe or a file.
#pragma once

namespace nivelo {

/// Shows the help file page by page and returns when the user leaves it.
/// When standard output is no terminal, writes it there as plain text
/// instead (a missing help file is then said on standard error).
void ShowHelp();

}  // namespace nivelo
