// The program's own option tables: the positional I and O and the eight
// named options, with their defaults, and the settings layer that the
// options of one source of words make.
#pragma once

#include <cstddef>

#include "config/complaint.h"
#include "config/option_parser.h"
#include "config/settings_layers.h"

namespace nivelo {

/// The extension that an input name without "." is given.
inline constexpr char kDefaultExtension[] = ".ZAM";

/// The rows of ProgramParameters(), in table order.
enum ParameterRow : std::size_t { kInput, kOutput };

/// The positional parameters: the input file I (with kDefaultExtension)
/// and the output file O.
OptionTable ProgramParameters();

/// The rows of ProgramOptions(), in table order.
enum OptionRow : std::size_t {
  kNumbers,
  kMark,
  kList,
  kIndent,
  kKeywords,
  kVariable,
  kPascal,
  kXray,
  kOptionRowCount
};

/// The named options NUMBERS, MARK, LIST, INDENT, KEYWORDS, VARIABLE, PASCAL
/// and XRAY, in this order, with their defaults.
OptionTable ProgramOptions();

/// Reads the rows of `options` (parsed from one source of words) that were
/// given into `layer`. A choice value that fits no choice, or more than
/// one, is a fatal complaint; the choices are checked in table order, so
/// only the first bad one shows.
MaybeComplaint LayerFromOptions(const OptionTable& options, SettingsLayer& layer);

/// The built-in defaults, read from the option table's own: every field set.
const SettingsLayer& BuiltInLayer();

}  // namespace nivelo
