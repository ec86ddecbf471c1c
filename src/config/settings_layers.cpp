// Laying one layer of settings over another, and the settings of a run.
#include "config/settings_layers.h"

namespace nivelo {

namespace {

// `lower` replaced by `upper` when that is set.
template <typename T>
void Take(std::optional<T>& lower, const std::optional<T>& upper) {
  // The test is for presence, not value: a `false` or 0 set in `upper` still replaces what `lower`
  // holds.
  if (upper) lower = upper;
}

// `field` set to `value` when that is set.
template <typename T, typename U>
void Put(T& field, const std::optional<U>& value) {
  if (value) field = *value;
}

}  // namespace

// A lone `reset` counts too. A field left out of this list would be lost in MergeLayers whenever
// it is the only one set.
bool StyleLayer::Given() const {
  return reset || step || secstep || ctlblock || bodyindent || unitindent || elseif || caseLayout ||
         tabs;
}

void StyleLayer::ApplyTo(Style& style) const {
  // This has to precede the Puts, which it would otherwise wipe out: a reset with step 4 gives the
  // defaults with step 4.
  if (reset) style = Style{};
  Put(style.step, step);
  Put(style.secstep, secstep);
  Put(style.ctlblock, ctlblock);
  Put(style.bodyindent, bodyindent);
  Put(style.unitindent, unitindent);
  Put(style.elseif, elseif);
  Put(style.caseLayout, caseLayout);
  Put(style.tabs, tabs);
}

void Overlay(SettingsLayer& lower, const SettingsLayer& upper) {
  Take(lower.numbers, upper.numbers);
  Take(lower.mark, upper.mark);
  Take(lower.list, upper.list);
  Take(lower.indent, upper.indent);
  Take(lower.keywords, upper.keywords);
  Take(lower.variables, upper.variables);
  Take(lower.dialect, upper.dialect);
  Take(lower.xray, upper.xray);
  const StyleLayer& style = upper.style;
  // Clearing comes before the Takes so that the upper values survive: step 4 and tabs below, reset
  // and step 2 above, leave step 2 and tabs unset.
  if (style.reset) lower.style = StyleLayer{};
  // Keeps a reset from either layer, as Given() needs it when no parameter follows.
  lower.style.reset = lower.style.reset || style.reset;
  Take(lower.style.step, style.step);
  Take(lower.style.secstep, style.secstep);
  Take(lower.style.ctlblock, style.ctlblock);
  Take(lower.style.bodyindent, style.bodyindent);
  Take(lower.style.unitindent, style.unitindent);
  Take(lower.style.elseif, style.elseif);
  Take(lower.style.caseLayout, style.caseLayout);
  Take(lower.style.tabs, style.tabs);
}

Settings MergeLayers(const std::vector<const SettingsLayer*>& layers) {
  SettingsLayer merged;
  for (const SettingsLayer* layer : layers) {
    if (layer != nullptr) Overlay(merged, *layer);
  }
  Settings settings;
  const bool list = merged.list.value_or(false);
  // LIST is combined only after merging, so a lower LIST on outlasts a higher NUMBERS off; a
  // higher LIST off is what cancels it.
  settings.numbersOn = merged.numbers.value_or(false) || list;
  settings.marksOn = merged.mark.value_or(false) || list;
  Put(settings.indent, merged.indent);
  Put(settings.keywordCase, merged.keywords);
  Put(settings.identifierCase, merged.variables);
  Put(settings.dialect, merged.dialect);
  settings.xrayOn = merged.xray.value_or(false);
  if (merged.style.Given()) {
    Style style;
    merged.style.ApplyTo(style);
    settings.style = style;
  }
  return settings;
}

}  // namespace nivelo
