// The removal lists, and the table they leave. Each list must stay in
// ascending order: the removal searches a table that already holds the
// blanked rows of the words before it.
#include "keywords/dialects.h"

#include <cstring>
#include <initializer_list>

namespace nivelo {
namespace {

using WordList = std::initializer_list<const char*>;

const WordList kTurboRemoves = {
    "AS", "BEGINBODY", "CHANNEL", "CONTINUELOOP", "ENDLOOP", "EXIT", "EXITLOOP", "EXPORT",
    "GETSWITCH", "INCLUDE", "INSPECT", "LOCK", "LOCKBUF", "LOCKDATA", "LOCKMES", "LOOP",
    "MODULE", "OPENROUTINE", "OTHERWISE", "POOL", "PREFIX", "PRIVATE", "PROCESS", "PUBLIC",
    "REGION", "SHARED", "SHIFT", "TYPESIZE", "VARSIZE"};

const WordList kPascal86Removes = {
    "ABSOLUTE", "AS", "BEGINBODY", "CHANNEL", "CONTINUELOOP", "ENDLOOP", "EXIT", "EXITLOOP",
    "EXPORT", "GETSWITCH", "IMPLEMENTATION", "INCLUDE", "INLINE", "INSPECT", "INTERFACE",
    "INTERRUPT", "LOCK", "LOCKBUF", "LOCKDATA", "LOCKMES", "LOOP", "MODULE", "OPENROUTINE",
    "POOL", "PREFIX", "PROCESS", "REGION", "SHARED", "SHIFT", "SHL", "SHR", "STRING",
    "TYPESIZE", "UNIT", "USES", "VARSIZE", "XOR"};

const WordList kCZamRemoves = {
    "ABSOLUTE", "BEGINBODY", "CHANNEL", "EXPORT", "FILE", "IMPLEMENTATION", "INCLUDE",
    "INLINE", "INTERFACE", "INTERRUPT", "LABEL", "LOCK", "LOCKMES", "MODULE", "NIL",
    "OPENROUTINE", "POOL", "PREFIX", "PRIVATE", "PROCESS", "PUBLIC", "SHL", "SHR", "STRING",
    "UNIT", "USES"};

const WordList kZam5100Removes = {
    "ABSOLUTE", "FILE", "GETSWITCH", "IMPLEMENTATION", "INLINE", "INSPECT", "INTERFACE",
    "INTERRUPT", "LOCKBUF", "LOCKDATA", "MODULE", "NIL", "OPENROUTINE", "PRIVATE", "PROGRAM",
    "PUBLIC", "REGION", "SHARED", "SHIFT", "SHL", "SHR", "STRING", "TYPESIZE", "UNIT", "USES",
    "VARSIZE", "XOR"};

const WordList kZam286Removes = {
    "ABSOLUTE", "BEGINBODY", "CHANNEL", "EXPORT", "FILE", "GETSWITCH", "IMPLEMENTATION",
    "INCLUDE", "INLINE", "INTERFACE", "INTERRUPT", "LABEL", "MODULE", "NIL", "OPENROUTINE",
    "POOL", "PREFIX", "PRIVATE", "PROCESS", "PUBLIC", "SHL", "SHR", "STRING", "TYPESIZE",
    "UNIT", "USES", "VARSIZE"};

// Gives RemovalList something to return for ObjFpc, so that RemovedWordCount yields 0 for it.
// SelectDialect leaves before it would walk this list.
const WordList kNothingRemoved = {};

// Returns a reference to one of the lists above, which live as long as the program, so callers may
// keep it and nothing is copied.
const WordList& RemovalList(Dialect dialect) {
  switch (dialect) {
    case Dialect::Pascal86: return kPascal86Removes;
    case Dialect::CZam: return kCZamRemoves;
    case Dialect::Zam5100: return kZam5100Removes;
    case Dialect::Zam286: return kZam286Removes;
    // Turbo leaves the switch for the return at the end, which also catches a value outside the
    // enumeration, so every path yields a list.
    case Dialect::Turbo: break;
    case Dialect::ObjFpc: return kNothingRemoved;
  }
  return kTurboRemoves;
}

}  // namespace

void SelectDialect(KeywordTable& table, Dialect dialect) {
  if (dialect == Dialect::ObjFpc) {
    // This resets the table before filling it, so rows the caller built earlier are dropped.
    BuildObjFpcKeywordTable(table);
    return;
  }
  for (const char* word : RemovalList(dialect)) {
    char key[kKeyLength];
    std::memset(key, ' ', kKeyLength);
    // The copy has no bound of its own: a listed word may have at most 14 characters, as
    // IMPLEMENTATION has. The key carries no terminating zero; the blanks set before pad it to the
    // form in which the rows are stored.
    std::memcpy(key, word, std::strlen(word));
    // A word the table lacks ends in a fatal error, so each list may name only words of the
    // initial list, and each of them once.
    RemoveKeyword(table, key);
  }
}

// For Turbo this is 29, which leaves 48 of the 77 initial rows.
int RemovedWordCount(Dialect dialect) { return static_cast<int>(RemovalList(dialect).size()); }

KeywordTable DialectKeywordTable(Dialect dialect, ByteSink* listing) {
  KeywordTable table;
  BuildKeywordTable(table);
  // Removal must come between building and finishing: it searches the full sorted table, and
  // finishing then closes the gaps it leaves.
  SelectDialect(table, dialect);
  FinishKeywordTable(table, listing);
  return table;
}

}  // namespace nivelo
