// The help viewer's logic, apart from the terminal: the help file's name, its
// loading into lines, the paging loop with its keys, the prompt and the
// message for a missing help file. Everything here works on a ConsoleScreen
// and ConsoleKeys, so tests can drive it with scripted keys and a screen in
// memory.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "platform/console.h"

namespace nivelo {

/// The most lines a help file may have.
inline constexpr int kMaxHelpLines = 200;

/// The most characters kept of one help line.
inline constexpr int kMaxHelpLineLength = 80;

/// The help file's full name: in `helpDir` when that is not empty (its text
/// taken exactly as set), otherwise beside the program, named after the
/// program with the extension "HLP".
std::string BuildHelpFileName(std::string_view helpDir, std::string_view programPath);

/// Where an installed help file lies: in share/nivelo beside the directory
/// of the program (bin/nivelo -> share/nivelo/nivelo.HLP), named as
/// BuildHelpFileName names it beside the program.
std::string InstalledHelpFileName(std::string_view programPath);

/// Reads the help file into lines: slot 0 is empty, slot n holds line n, so
/// the size is the number of lines plus 1. More than 200 lines writes the
/// over-long message on `screen` and stops the run with exit code 1.
std::vector<std::string> LoadHelpFile(ByteSource& file, ConsoleScreen& screen);

/// Shows `helpLines` (as LoadHelpFile gives them) page by page until the user
/// leaves with Esc, or pages past a final page break.
void PageHelp(const std::vector<std::string>& helpLines, ConsoleScreen& screen, ConsoleKeys& keys);

/// `helpLines` (as LoadHelpFile gives them) as plain text, for a reader that
/// is no screen (a pipe, a file): each line after the screen's margin, with
/// the highlight switches left out (an empty line stays empty), and an
/// empty line where a page breaks.
/// No screen control or colour at all, and nothing to wait for.
std::string PlainHelpText(const std::vector<std::string>& helpLines);

/// Writes the paging prompt on row 25.
void ShowHelpPrompt(ConsoleScreen& screen);

/// Says that there is no help file on row 25 and waits for Enter.
void ShowMissingHelp(std::string_view helpFileName, ConsoleScreen& screen, ConsoleKeys& keys);

}  // namespace nivelo
