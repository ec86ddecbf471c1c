// The program's entry: start-up, the run over files, and the exit code.
#pragma once

#include "cli/unified_diff.h"
#include "config/extension_flags.h"

namespace nivelo {

/// Whether a diff is coloured: `when` as --color gave it, and for "auto"
/// whether standard output is a terminal (`toTerminal`) that the user has
/// not asked to be spared colours (a non-empty NO_COLOR) and that can show
/// them (TERM is not "dumb"). The variables are matched by whole name.
DiffColor DiffColorFor(ColorWhen when, bool toTerminal);

/// Runs the program on its command line and returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace nivelo
