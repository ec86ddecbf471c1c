// The text form of a house style, as the --style flag takes it and
// --show-style prints it: "step=2,secstep=2,ctlblock=indent,bodyindent=0,
// unitindent=0,elseif=indent,case=indent,tabs=0", or "default". Each parameter takes only the values the
// style derivation knows, so that a style printed for one file can always be
// pasted back for another.
#pragma once

#include <string>
#include <string_view>

#include "base/style.h"

namespace nivelo {

/// Reads the value of a --style flag into `style`: "default" resets every
/// parameter, and each NAME=VALUE fixes one. A bad name or value stops the
/// run (exit code 1) with a message that lists the valid ones.
void ApplyStyleText(std::string_view text, Style& style);

/// The style as one pasteable flag: "--style=step=...,unitindent=...".
std::string StyleFlagText(const Style& style);

}  // namespace nivelo
