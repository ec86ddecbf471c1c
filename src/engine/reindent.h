// One whole re-indentation, from the finished keyword table to the end-of-run
// messages, over any byte source and sink. The program runs it over files, a
// batch over memory with one table for all its files; the tests run it over
// memory.
#pragma once

#include <string>
#include <string_view>

#include "base/byte_stream.h"
#include "base/settings.h"
#include "engine/style_search.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// Re-indents `in` into `out` with `keywords`, the finished table of the
/// settings' dialect. `console` receives the end-of-run messages. Returns
/// true when the input ended early: inside a comment, a string or a routine
/// heading (the "premature end of file" that `console` was told of).
///
/// The Free Pascal dialect with INDENT ON reads the whole text first (once,
/// in memory), derives its house style unless the settings give one, and
/// then makes the output with it; the candidate styles may be tried on up
/// to `threads` threads at once.
bool RunReindent(const Settings& settings, const KeywordTable& keywords, ByteSource& in,
                 ByteSink& out, ByteSink& console, unsigned threads = 1);

/// The house style derived for a Free Pascal source, from runs of the
/// engine with `keywords`, the finished table of that dialect: the style a
/// run with INDENT ON and no style given re-indents it with (its score and
/// runs those of all the derivations that took).
Derivation DeriveTextStyle(std::string_view text, const KeywordTable& keywords,
                           unsigned threads = 1);

/// Re-indents `in` into `out` with a table built for this run alone.
/// `console` receives what goes to standard output: the keyword listing
/// (XRAY) first, then the end-of-run messages. Returns true at an early
/// end, as above.
bool RunReindent(const Settings& settings, ByteSource& in, ByteSink& out, ByteSink& console,
                 unsigned threads = 1);

/// What a run over memory produced.
struct ReindentResult {
  std::string output;   ///< The bytes of the output file.
  std::string console;  ///< The standard-output text.
};

/// Re-indents a byte string.
ReindentResult ReindentMemory(std::string_view input, const Settings& settings);

}  // namespace nivelo
