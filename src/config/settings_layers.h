// The settings of a run as layers of values. Each source of words (the
// built-in defaults, each settings file from the outermost in, the command
// line's options, its flags) is read once into a layer that holds what its
// words set and nothing else; the settings of a run are the layers merged,
// each later layer winning over the ones before it field by field.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "base/settings.h"
#include "base/style.h"

namespace nivelo {

/// What words fix of the house style, over what the layers below fixed.
struct StyleLayer {
  bool reset = false;                   ///< "default": every parameter back to its default first.
  std::optional<std::int64_t> step;     ///< step=
  std::optional<std::int64_t> secstep;  ///< secstep=
  std::optional<CtlBlock> ctlblock;     ///< ctlblock=
  std::optional<std::int64_t> bodyindent;  ///< bodyindent=
  std::optional<std::int64_t> unitindent;  ///< unitindent=
  std::optional<ElseIf> elseif;            ///< elseif=
  std::optional<CaseLayout> caseLayout;    ///< case=
  std::optional<bool> tabs;                ///< tabs=

  /// True when the words fix the style at all: it is then not derived.
  bool Given() const;
  /// Applies what the words fix to `style`.
  void ApplyTo(Style& style) const;
};

/// What one source of words sets: each field that its words set, the last
/// word winning within the source.
struct SettingsLayer {
  std::optional<bool> numbers;        ///< NUMBERS
  std::optional<bool> mark;           ///< MARK
  std::optional<bool> list;           ///< LIST: NUMBERS and MARK together
  std::optional<IndentMode> indent;   ///< INDENT
  std::optional<CaseMode> keywords;   ///< KEYWORDS
  std::optional<CaseMode> variables;  ///< VARIABLE
  std::optional<Dialect> dialect;     ///< PASCAL
  std::optional<bool> xray;           ///< XRAY
  StyleLayer style;                   ///< --style
};

/// Lays `upper` over `lower`: every field that `upper` sets replaces that
/// of `lower`; of the style, a reset in `upper` drops what `lower` fixed.
void Overlay(SettingsLayer& lower, const SettingsLayer& upper);

/// The settings that `layers` make, the lowest first: each field as the
/// last layer that sets it says, else as a run with no words has it. LIST
/// switches on the line numbers and the marks whatever NUMBERS and MARK
/// say; the style is fixed when any layer fixes it, starting from the
/// defaults.
Settings MergeLayers(const std::vector<const SettingsLayer*>& layers);

}  // namespace nivelo
