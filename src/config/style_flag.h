// The text form of a house style, as the --style flag takes it and
// --show-style prints it: "step=2,secstep=2,ctlblock=indent,bodyindent=0,
// unitindent=0,elseif=indent,case=indent,tabs=0", or "default". Each parameter takes only the values the
// style derivation knows, so that a style printed for one file can always be
// pasted back for another.
#pragma once

#include <string>
#include <string_view>

#include "base/style.h"
#include "config/complaint.h"
#include "config/settings_layers.h"

namespace nivelo {

/// How the flag that fixes the house style begins; its value follows.
inline constexpr char kStyleFlag[] = "--style=";

/// Reads the value of a --style flag into `layer`, over what it fixed
/// before: "default" resets every parameter, and each NAME=VALUE fixes one.
/// A bad name or value is a complaint of the program's own that lists the
/// valid ones; `layer` then holds the parameters before it.
MaybeComplaint ReadStyleText(std::string_view text, StyleLayer& layer);

/// The style as one pasteable flag: "--style=step=...,unitindent=...".
std::string StyleFlagText(const Style& style);

}  // namespace nivelo
