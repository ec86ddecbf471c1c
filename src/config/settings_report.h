// What --show-settings prints: the words in force for one file, each with
// where it came from, one per line, so that a user can see which settings
// file (and which line of it) or the command line decides each option:
//
//   /INDENT:ON       (default)
//   /KEYWORDS:UC     (/home/me/proj/.nivelo:2)
//   /VARIABLE:LC     (command line)
//   /PASCAL:OBJFPC   (/home/me/proj/.nivelo:1)
//   --style=step=4   (/home/me/proj/.nivelo:3)
//   --root           (/home/me/proj/.nivelo:1)
#pragma once

#include <string>
#include <vector>

#include "base/byte_stream.h"
#include "config/extension_flags.h"

namespace nivelo {

/// The report of --show-settings. `words` are the command line without its
/// flags: one FILE (a file, a directory, or "-" for standard input, which
/// stands for --stdin-name's file, else for a file in the working
/// directory) and any options; `arguments` are the whole command line, for
/// its --style flags. The FILE need not exist. The four options that shape
/// the margins and case are always listed, with their defaults; the others
/// only when the command line gives them; then each --style parameter in
/// force and a --root that ends the search. Passed-over settings files are
/// reported on `warnings` (standard error when null). No FILE, more than
/// one, a bad option or a bad settings file stops the run (exit code 1).
std::string SettingsReport(const std::vector<std::string>& words,
                           const std::vector<std::string>& arguments, const ExtensionFlags& flags,
                           ByteSink* warnings = nullptr);

}  // namespace nivelo
