// The words each dialect reserves, as the list of words it removes from the
// full keyword table, and the finished table of a dialect; the Free Pascal
// dialect brings a list of its own.
#pragma once

#include "base/byte_stream.h"
#include "base/settings.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// Removes from `table`, in ascending order, the words `dialect` does not
/// reserve. The Free Pascal dialect instead loads its own list and removes
/// nothing.
void SelectDialect(KeywordTable& table, Dialect dialect);

/// How many words `dialect` removes.
int RemovedWordCount(Dialect dialect);

/// The finished keyword table of `dialect`, listed on `listing` when it is
/// not null. A table is only read once finished, so one can serve any number
/// of runs, also at the same time.
KeywordTable DialectKeywordTable(Dialect dialect, ByteSink* listing = nullptr);

}  // namespace nivelo
