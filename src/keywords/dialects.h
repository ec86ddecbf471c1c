// The words each dialect reserves, as the list of words it removes from the
// full keyword table.
#pragma once

#include "base/settings.h"
#include "keywords/keyword_table.h"

namespace nivelo {

/// Removes from `table`, in ascending order, the words `dialect` does not reserve.
void SelectDialect(KeywordTable& table, Dialect dialect);

/// How many words `dialect` removes.
int RemovedWordCount(Dialect dialect);

}  // namespace nivelo
