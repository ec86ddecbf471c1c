// The program's entry: start-up, the run over files, and the exit code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/console_channel.h"
#include "cli/unified_diff.h"
#include "config/extension_flags.h"
#include "config/start_up.h"
#include "platform/file_system.h"

namespace nivelo {

/// Reads one byte of the answer to the overwrite question: a byte, or -1 at
/// the end of the input.
using AnswerReader = std::function<int()>;

/// Asks on `console` whether the existing output `outputName` may be
/// replaced ("NAME, already exists, OVERWRITE (Y/N)?"). The answer is the
/// first byte that `readAnswer` gives; the rest of its line is read and
/// dropped, so that it does not go to whatever reads the input next. True
/// for "y" or "Y".
bool ConfirmOverwrite(ByteSink& console, std::string_view outputName,
                      const AnswerReader& readAnswer);

/// Start-up of one re-indentation on the program's console: the help when
/// the words ask for it; else the banner, or with the output on standard
/// output no banner and `console` moved to standard error before anything
/// is written, so that every message of the run goes there too; then the
/// plan (see PlanRun) and the overwrite question. Returns the plan, or none
/// when the run ends here, with exit code 0: after the help, or a "no". A
/// bad word, settings file or choice stops the run (after the banner).
std::optional<RunPlan> StartOne(const std::vector<std::string>& words, const FileSystem& files,
                                ConsoleChannel& console, const AnswerReader& readAnswer,
                                const ProjectLookup* project = nullptr,
                                const SettingsLayer* flags = nullptr);

/// Whether a diff is coloured: `when` as --color gave it, and for "auto"
/// whether standard output is a terminal (`toTerminal`) that the user has
/// not asked to be spared colours (a non-empty NO_COLOR) and that can show
/// them (TERM is not "dumb"). The variables are matched by whole name.
DiffColor DiffColorFor(ColorWhen when, bool toTerminal);

/// Runs the program on its command line and returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace nivelo
