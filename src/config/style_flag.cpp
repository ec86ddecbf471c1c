// Reading and writing the text form of a house style.
#include "config/style_flag.h"

#include <cstdint>
#include <vector>

namespace nivelo {
namespace {

// One parameter: its name and its values, written as the flag writes them,
// in the order the derivation tries them.
struct Parameter {
  const char* name;
  std::vector<const char*> values;
};

// The table is built once, on the first call, and ReadStyleText checks names and values against
// it. A row's position is also the case number in SetParameter, so a row inserted or moved here
// needs the same change there.
const std::vector<Parameter>& Parameters() {
  static const std::vector<Parameter> parameters = {
      {"step", {"2", "3", "4", "1", "8"}},
      {"secstep", {"2", "3", "4", "8"}},
      {"ctlblock", {"indent", "align", "flat"}},
      {"bodyindent", {"0", "2"}},
      {"unitindent", {"0", "2", "4"}},
      {"elseif", {"indent", "align"}},
      {"case", {"indent", "align", "elsealign"}},
      {"tabs", {"0", "1"}},
  };
  return parameters;
}

Complaint StyleError(std::string message) {
  return {ComplaintKind::Program, std::move(message)};
}

// "a, b, c": a list for a message.
std::string Listed(const std::vector<const char*>& items) {
  std::string text;
  for (const char* item : items) {
    if (!text.empty()) text += ", ";
    text += item;
  }
  return text;
}

// Fixes parameter `index` in `layer` at its value `value`, which is valid.
void SetParameter(StyleLayer& layer, std::size_t index, std::string_view value) {
  std::int64_t number = 0;
  // "2" gives 2. A word such as "align" runs through this too, but its result means nothing, and
  // the cases that take words compare `value` instead.
  for (char c : value) number = number * 10 + (c - '0');
  switch (index) {
    case 0: layer.step = number; break;
    case 1: layer.secstep = number; break;
    case 2:
      layer.ctlblock = value == "indent"  ? CtlBlock::Indent
                       : value == "align" ? CtlBlock::Align
                                          : CtlBlock::Flat;
      break;
    case 3: layer.bodyindent = number; break;
    case 4: layer.unitindent = number; break;
    case 5: layer.elseif = value == "align" ? ElseIf::Align : ElseIf::Indent; break;
    case 6:
      layer.caseLayout = value == "align"       ? CaseLayout::Align
                         : value == "elsealign" ? CaseLayout::ElseAlign
                                                : CaseLayout::Indent;
      break;
    // Row 7, tabs: the table lets only "0" and "1" get this far.
    default: layer.tabs = number == 1; break;
  }
}

}  // namespace

MaybeComplaint ReadStyleText(std::string_view text, StyleLayer& layer) {
  // Only the whole text counts as the reset: "default,step=2" goes on to the loop, where "default"
  // is refused as an unknown parameter.
  if (text == "default") {
    layer = StyleLayer{};
    layer.reset = true;
    return std::nullopt;
  }
  std::vector<const char*> names;
  for (const Parameter& p : Parameters()) names.push_back(p.name);
  if (text.empty()) {
    return StyleError("--style needs NAME=VALUE,... or default (names: " + Listed(names) + ")");
  }
  // The parameters are fixed only once the whole text reads.
  StyleLayer read = layer;
  std::size_t start = 0;
  for (;;) {
    // With "step=2,tabs=1" the first comma is at 6, so the item is "step=2" and the next search
    // starts at 7. A trailing comma leaves an empty last item, which is refused as an unknown
    // name.
    std::size_t comma = text.find(',', start);
    std::string_view item =
        text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    std::size_t equals = item.find('=');
    // Without "=" the whole item is the name, so a bare "step" is found in the table and then
    // refused for its empty value.
    std::string_view name = item.substr(0, equals);
    std::size_t index = 0;
    while (index < Parameters().size() && name != Parameters()[index].name) ++index;
    if (index == Parameters().size()) {
      return StyleError("unknown style parameter \"" + std::string(name) +
                        "\" in --style (valid: " + Listed(names) + ")");
    }
    const Parameter& parameter = Parameters()[index];
    std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    bool valid = false;
    // Values are compared as text, not as numbers: "02" does not pass for "2".
    for (const char* v : parameter.values) valid = valid || value == v;
    if (equals == std::string_view::npos || !valid) {
      return StyleError("bad value \"" + std::string(value) + "\" for " + parameter.name +
                        " in --style (valid: " + Listed(parameter.values) + ")");
    }
    // A name given twice is no error; the later value replaces the earlier.
    SetParameter(read, index, value);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Every complaint returns before this point, so "step=2,foo=1" leaves the caller's step as it
  // was.
  layer = read;
  return std::nullopt;
}

// Writes all eight parameters in table order, so reading the text back leaves none to an earlier
// setting. The numbers are printed unchecked: the text reads back only if they are among the
// table's values. ReadStyleText takes the part after "--style=".
std::string StyleFlagText(const Style& style) {
  const char* ctl = style.ctlblock == CtlBlock::Align  ? "align"
                    : style.ctlblock == CtlBlock::Flat ? "flat"
                                                       : "indent";
  return "--style=step=" + std::to_string(style.step) +
         ",secstep=" + std::to_string(style.secstep) + ",ctlblock=" + ctl +
         ",bodyindent=" + std::to_string(style.bodyindent) +
         ",unitindent=" + std::to_string(style.unitindent) +
         ",elseif=" + (style.elseif == ElseIf::Align ? "align" : "indent") + ",case=" +
         (style.caseLayout == CaseLayout::Align       ? "align"
          : style.caseLayout == CaseLayout::ElseAlign ? "elsealign"
                                                      : "indent") +
         ",tabs=" + (style.tabs ? "1" : "0");
}

}  // namespace nivelo
