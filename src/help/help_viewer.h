// The help viewer: pages the program's help file on the terminal.
#pragma once

namespace nivelo {

/// Shows the help file page by page and returns when the user leaves it.
void ShowHelp();

}  // namespace nivelo
