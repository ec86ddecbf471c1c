// The house style of a Free Pascal / Delphi source: the handful of layout
// choices that differ from project to project. The engine reads it for the
// Free Pascal dialect only; it is derived from each file's own indentation
// unless the user pins it.
#pragma once

#include <cstdint>

namespace nivelo {

/// Where a BEGIN after a control statement (THEN, DO, ELSE, a case label) stands.
enum class CtlBlock : std::uint8_t {
  Indent,  ///< one step under the control line, its statements one step further
  Align,   ///< BEGIN and END in the control line's column
  Flat,    ///< BEGIN, its statements and END in one column one step under the control line
};

/// Where an IF stands that starts the line after an ELSE ending its own.
enum class ElseIf : std::uint8_t {
  Indent,  ///< one step in, as any statement after ELSE
  Align,   ///< in the column of the ELSE's line (an else-if chain), its branch one step in
};

/// Where the labels and the ELSE of a CASE statement stand.
enum class CaseLayout : std::uint8_t {
  Indent,     ///< labels and ELSE one step in from CASE
  Align,      ///< labels and ELSE in the column of CASE
  ElseAlign,  ///< labels one step in, the ELSE in the column of CASE
};

/// The style parameters; the defaults are the classic layout.
struct Style {
  std::int64_t step = 2;        ///< block step
  std::int64_t secstep = 2;     ///< step of the section words (CONST, TYPE, VAR, USES ...)
  CtlBlock ctlblock = CtlBlock::Indent;  ///< BEGIN after a control statement
  std::int64_t bodyindent = 0;  ///< a routine's sections and block, right of its heading
  std::int64_t unitindent = 0;  ///< the INTERFACE and IMPLEMENTATION parts, right of the part word
  ElseIf elseif = ElseIf::Indent;  ///< an IF on the line after an ELSE
  CaseLayout caseLayout = CaseLayout::Indent;  ///< the labels and ELSE of a CASE statement
  bool tabs = false;  ///< margins written with a tab for every 8 columns, the rest blanks

  bool operator==(const Style& other) const {
    return step == other.step && secstep == other.secstep && ctlblock == other.ctlblock &&
           bodyindent == other.bodyindent && unitindent == other.unitindent &&
           elseif == other.elseif && caseLayout == other.caseLayout && tabs == other.tabs;
  }
  bool operator!=(const Style& other) const { return !(*this == other); }
};

}  // namespace nivelo
