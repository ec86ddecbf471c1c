// Building, trimming, finishing and searching the keyword table.
#include "keywords/keyword_table.h"

#include <cassert>
#include <cstring>
#include <string>

#include "base/program_stop.h"
#include "keywords/keyword_listing.h"

namespace nivelo {
namespace {

// A keyword's closing rule: it closes the innermost level when that level's
// kind is lower than the threshold.
struct CloseBelow {
  // A threshold of 0 is not the same as no rule: AUTOMATED closes below 0 and opens nothing, yet
  // its row differs from that of a word without layout, which holds -1.
  int threshold;
};

// A keyword's opening rule: the kind of level it opens and that level's step.
struct Opens {
  LevelKind kind;
  int indentStep;
};

// A word without effect on the layout: it closes and opens nothing.
struct NoLayout {};
constexpr NoLayout kNoLayout{};

// The opening rule of a word that only closes.
constexpr Opens kOpensNothing{NoLevel, 0};

// Pairs a spelling with its id for IdOf. A keyword missing from the list below still works as a
// table row, but its id is Other.
struct NamedWord {
  const char* name;
  KeywordId id;
};

// The words that some rule of the state machine names.
constexpr NamedWord kNamedWords[] = {
    {"BEGIN", KeywordId::Begin},         {"CASE", KeywordId::Case},
    {"CONST", KeywordId::Const},         {"DO", KeywordId::Do},
    {"END", KeywordId::End},             {"ENDLOOP", KeywordId::Endloop},
    {"FUNCTION", KeywordId::Function},   {"IMPLEMENTATION", KeywordId::Implementation},
    {"LOOP", KeywordId::Loop},           {"OTHERWISE", KeywordId::Otherwise},
    {"PRIVATE", KeywordId::Private},     {"PROCEDURE", KeywordId::Procedure},
    {"PROCESS", KeywordId::Process},     {"PROGRAM", KeywordId::Program},
    {"PUBLIC", KeywordId::Public},       {"RECORD", KeywordId::Record},
    {"REPEAT", KeywordId::Repeat},       {"SHARED", KeywordId::Shared},
    {"TYPE", KeywordId::Type},           {"UNIT", KeywordId::Unit},
    {"UNTIL", KeywordId::Until},         {"VAR", KeywordId::Var},
    {"WITH", KeywordId::With},
    {"ASM", KeywordId::Asm},             {"AUTOMATED", KeywordId::Automated},
    {"CLASS", KeywordId::Class},         {"CONSTRUCTOR", KeywordId::Constructor},
    {"DESTRUCTOR", KeywordId::Destructor}, {"ELSE", KeywordId::Else},
    {"EXCEPT", KeywordId::Except},       {"EXPORTS", KeywordId::Exports},
    {"EXTERNAL", KeywordId::External},   {"FINALIZATION", KeywordId::Finalization},
    {"FINALLY", KeywordId::Finally},     {"FOR", KeywordId::For},
    {"FORWARD", KeywordId::Forward},     {"IF", KeywordId::If},
    {"INITIALIZATION", KeywordId::Initialization}, {"INTERFACE", KeywordId::Interface},
    {"LABEL", KeywordId::Label},         {"LIBRARY", KeywordId::Library},
    {"ON", KeywordId::On},               {"OPERATOR", KeywordId::Operator},
    {"PROPERTY", KeywordId::Property},   {"PROTECTED", KeywordId::Protected},
    {"PUBLISHED", KeywordId::Published}, {"RESOURCESTRING", KeywordId::Resourcestring},
    {"STRICT", KeywordId::Strict},       {"THREADVAR", KeywordId::Threadvar},
    {"TRY", KeywordId::Try},             {"USES", KeywordId::Uses},
    {"WHILE", KeywordId::While},
};

// True when two texts with a zero byte at their ends are equal.
constexpr bool SameText(const char* a, const char* b) {
  // Stops at the first difference or at the end of `a`. The final comparison is true only when
  // both texts end there: DO against DOWNTO stops at a zero byte against W and is unequal.
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Which word `name` is, for the rules that go by name; worked out when the
// program is compiled for the lists below.
constexpr KeywordId IdOf(const char* name) {
  // A plain linear search costs nothing at run time for the two constant lists, whose ids are
  // already stored; only AddKeyword may run it while the program works.
  for (const NamedWord& w : kNamedWords)
    if (SameText(w.name, name)) return w.id;
  return KeywordId::Other;
}

// One constant row of a dialect list. It has no default constructor, so the compiler rejects a
// list with fewer entries than its declared size as well as one with more; a changed list needs
// its count constant in the header changed too.
struct InitialKeyword {
  // The unnamed second parameter only selects this constructor, so that an entry marked kNoLayout
  // needs no numbers of its own.
  constexpr InitialKeyword(const char* word, NoLayout)
      : name(word), closeBelow(-1), openKind(NoLevel), indentStep(0), id(IdOf(word)) {}
  constexpr InitialKeyword(const char* word, CloseBelow closing, Opens opening)
      : name(word), closeBelow(closing.threshold), openKind(opening.kind),
        indentStep(opening.indentStep), id(IdOf(word)) {}
  const char* name;
  int closeBelow;  // -1: no layout effect
  LevelKind openKind;
  int indentStep;
  KeywordId id;
};

// The union of the five dialects' reserved words, in ascending order.
constexpr InitialKeyword kInitialList[kInitialKeywords] = {
    {"ABSOLUTE",       kNoLayout},
    {"AND",            kNoLayout},
    {"ARRAY",          kNoLayout},
    {"AS",             kNoLayout},
    {"BEGIN",          CloseBelow{4}, Opens{BlockLevel, 2}},
    {"BEGINBODY",      CloseBelow{4}, Opens{BlockLevel, 2}},
    {"CASE",           CloseBelow{0}, Opens{BlockLevel, 2}},
    {"CHANNEL",        kNoLayout},
    {"CONST",          CloseBelow{3}, Opens{SectionLevel, 2}},
    {"CONTINUELOOP",   kNoLayout},
    {"DIV",            kNoLayout},
    {"DO",             kNoLayout},
    {"DOWNTO",         kNoLayout},
    {"ELSE",           CloseBelow{6}, Opens{StatementLevel, 2}},
    {"END",            CloseBelow{5}, kOpensNothing},
    {"ENDLOOP",        CloseBelow{5}, kOpensNothing},
    {"EXIT",           kNoLayout},
    {"EXITLOOP",       kNoLayout},
    {"EXPORT",         kNoLayout},
    {"EXTERNAL",       CloseBelow{4}, kOpensNothing},
    {"FILE",           kNoLayout},
    {"FOR",            CloseBelow{0}, Opens{StatementLevel, 2}},
    {"FORWARD",        CloseBelow{4}, kOpensNothing},
    {"FUNCTION",       CloseBelow{0}, Opens{SectionLevel, 2}},
    {"GETSWITCH",      kNoLayout},
    {"GOTO",           kNoLayout},
    {"IF",             CloseBelow{0}, Opens{StatementLevel, 2}},
    {"IMPLEMENTATION", CloseBelow{3}, Opens{SectionLevel, 2}},
    {"IN",             kNoLayout},
    {"INCLUDE",        kNoLayout},
    {"INLINE",         kNoLayout},
    {"INSPECT",        kNoLayout},
    {"INTERFACE",      kNoLayout},
    {"INTERRUPT",      kNoLayout},
    {"LABEL",          CloseBelow{3}, Opens{SectionLevel, 2}},
    {"LOCK",           CloseBelow{0}, Opens{StatementLevel, 2}},
    {"LOCKBUF",        CloseBelow{0}, Opens{StatementLevel, 2}},
    {"LOCKDATA",       CloseBelow{0}, Opens{StatementLevel, 2}},
    {"LOCKMES",        CloseBelow{0}, Opens{StatementLevel, 2}},
    {"LOOP",           CloseBelow{0}, Opens{BlockLevel, 2}},
    {"MOD",            kNoLayout},
    {"MODULE",         CloseBelow{3}, Opens{SectionLevel, 2}},
    {"NIL",            kNoLayout},
    {"NOT",            kNoLayout},
    {"OF",             kNoLayout},
    {"OPENROUTINE",    CloseBelow{4}, kOpensNothing},
    {"OR",             kNoLayout},
    {"OTHERWISE",      CloseBelow{0}, Opens{StatementLevel, 2}},
    {"PACKED",         kNoLayout},
    {"POOL",           kNoLayout},
    {"PREFIX",         kNoLayout},
    {"PRIVATE",        CloseBelow{3}, Opens{SectionLevel, 2}},
    {"PROCEDURE",      CloseBelow{0}, Opens{SectionLevel, 2}},
    {"PROCESS",        CloseBelow{3}, Opens{SectionLevel, 2}},
    {"PROGRAM",        CloseBelow{3}, Opens{SectionLevel, 2}},
    {"PUBLIC",         CloseBelow{3}, Opens{SectionLevel, 2}},
    {"RECORD",         CloseBelow{0}, Opens{SectionLevel, 3}},
    {"REGION",         CloseBelow{0}, Opens{StatementLevel, 2}},
    {"REPEAT",         CloseBelow{0}, Opens{BlockLevel, 2}},
    {"SET",            kNoLayout},
    {"SHARED",         CloseBelow{3}, Opens{SectionLevel, 2}},
    {"SHIFT",          kNoLayout},
    {"SHL",            kNoLayout},
    {"SHR",            kNoLayout},
    {"STRING",         kNoLayout},
    {"THEN",           kNoLayout},
    {"TO",             kNoLayout},
    {"TYPE",           CloseBelow{3}, Opens{SectionLevel, 2}},
    {"TYPESIZE",       kNoLayout},
    {"UNIT",           CloseBelow{3}, Opens{SectionLevel, 2}},
    {"UNTIL",          CloseBelow{5}, kOpensNothing},
    {"USES",           CloseBelow{3}, Opens{SectionLevel, 2}},
    {"VAR",            CloseBelow{3}, Opens{SectionLevel, 2}},
    {"VARSIZE",        kNoLayout},
    {"WHILE",          CloseBelow{0}, Opens{StatementLevel, 2}},
    {"WITH",           CloseBelow{0}, Opens{StatementLevel, 2}},
    {"XOR",            kNoLayout},
};


// The Free Pascal dialect's list, in ascending order. The steps of 2 stand
// for the house style's block step and section step.
constexpr InitialKeyword kObjFpcList[kObjFpcKeywords] = {
    {"ABSOLUTE",      kNoLayout},
    {"AND",           kNoLayout},
    {"ARRAY",         kNoLayout},
    {"AS",            kNoLayout},
    {"ASM",           CloseBelow{4}, Opens{BlockLevel, 2}},
    {"AUTOMATED",     CloseBelow{0}, kOpensNothing},
    {"BEGIN",         CloseBelow{4}, Opens{BlockLevel, 2}},
    {"CASE",          CloseBelow{0}, Opens{BlockLevel, 2}},
    {"CLASS",         CloseBelow{0}, Opens{ClassLevel, 2}},
    {"CONST",         CloseBelow{3}, Opens{SectionLevel, 2}},
    {"CONSTRUCTOR",   CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"CPPCLASS",      CloseBelow{0}, Opens{ClassLevel, 2}},
    {"DESTRUCTOR",    CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"DISPINTERFACE", CloseBelow{0}, Opens{ClassLevel, 2}},
    {"DIV",           kNoLayout},
    {"DO",            kNoLayout},
    {"DOWNTO",        kNoLayout},
    {"ELSE",          CloseBelow{6}, Opens{StatementLevel, 2}},
    {"END",           CloseBelow{5}, kOpensNothing},
    {"EXCEPT",        CloseBelow{5}, Opens{BlockLevel, 2}},
    {"EXPORTS",       CloseBelow{3}, Opens{SectionLevel, 2}},
    {"EXTERNAL",      CloseBelow{2}, kOpensNothing},
    {"FILE",          kNoLayout},
    {"FINALIZATION",  CloseBelow{5}, Opens{BlockLevel, 2}},
    {"FINALLY",       CloseBelow{5}, Opens{BlockLevel, 2}},
    {"FOR",           CloseBelow{0}, Opens{StatementLevel, 2}},
    {"FORWARD",       CloseBelow{2}, kOpensNothing},
    {"FUNCTION",      CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"GOTO",          kNoLayout},
    {"IF",            CloseBelow{0}, Opens{StatementLevel, 2}},
    {"IMPLEMENTATION", CloseBelow{3}, Opens{SectionLevel, 2}},
    {"IN",            kNoLayout},
    {"INHERITED",     kNoLayout},
    {"INITIALIZATION", CloseBelow{4}, Opens{BlockLevel, 2}},
    {"INLINE",        kNoLayout},
    {"INTERFACE",     CloseBelow{3}, Opens{SectionLevel, 2}},
    {"INTERRUPT",     kNoLayout},
    {"IS",            kNoLayout},
    {"LABEL",         CloseBelow{3}, Opens{SectionLevel, 2}},
    {"LIBRARY",       CloseBelow{3}, Opens{SectionLevel, 2}},
    {"MOD",           kNoLayout},
    {"NIL",           kNoLayout},
    {"NOT",           kNoLayout},
    {"OBJCCATEGORY",  CloseBelow{0}, Opens{ClassLevel, 2}},
    {"OBJCCLASS",     CloseBelow{0}, Opens{ClassLevel, 2}},
    {"OBJCPROTOCOL",  CloseBelow{0}, Opens{ClassLevel, 2}},
    {"OBJECT",        CloseBelow{0}, Opens{ClassLevel, 2}},
    {"OF",            kNoLayout},
    {"ON",            CloseBelow{0}, Opens{StatementLevel, 2}},
    {"OPERATOR",      CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"OR",            kNoLayout},
    {"OTHERWISE",     CloseBelow{0}, Opens{StatementLevel, 2}},
    {"OUT",           kNoLayout},
    {"PACKED",        kNoLayout},
    {"PRIVATE",       CloseBelow{0}, kOpensNothing},
    {"PROCEDURE",     CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"PROGRAM",       CloseBelow{3}, Opens{SectionLevel, 2}},
    {"PROPERTY",      CloseBelow{0}, Opens{HeadingLevel, 2}},
    {"PROTECTED",     CloseBelow{0}, kOpensNothing},
    {"PUBLIC",        CloseBelow{0}, kOpensNothing},
    {"PUBLISHED",     CloseBelow{0}, kOpensNothing},
    {"RAISE",         kNoLayout},
    {"RECORD",        CloseBelow{0}, Opens{ClassLevel, 3}},
    {"REPEAT",        CloseBelow{0}, Opens{BlockLevel, 2}},
    {"RESOURCESTRING", CloseBelow{3}, Opens{SectionLevel, 2}},
    {"SET",           kNoLayout},
    {"SHL",           kNoLayout},
    {"SHR",           kNoLayout},
    {"STRICT",        CloseBelow{0}, kOpensNothing},
    {"STRING",        kNoLayout},
    {"THEN",          kNoLayout},
    {"THREADVAR",     CloseBelow{3}, Opens{SectionLevel, 2}},
    {"TO",            kNoLayout},
    {"TRY",           CloseBelow{0}, Opens{BlockLevel, 2}},
    {"TYPE",          CloseBelow{3}, Opens{SectionLevel, 2}},
    {"UNIT",          CloseBelow{3}, Opens{SectionLevel, 2}},
    {"UNTIL",         CloseBelow{5}, kOpensNothing},
    {"USES",          CloseBelow{3}, Opens{SectionLevel, 2}},
    {"VAR",           CloseBelow{3}, Opens{SectionLevel, 2}},
    {"WHILE",         CloseBelow{0}, Opens{StatementLevel, 2}},
    {"WITH",          CloseBelow{0}, Opens{StatementLevel, 2}},
    {"XOR",           kNoLayout},
};

// Fills a row's name and records the length of the text without padding. `length` must not exceed
// kKeyLength, as nothing here checks it; AddRow cuts longer names before the call.
void SetName(KeywordEntry& entry, const char* text, std::size_t length) {
  // Blanking the whole field first removes the rest of a longer name stored there before, which
  // matters when a row is blanked or becomes the sentinel.
  std::memset(entry.name, ' ', kKeyLength);
  std::memcpy(entry.name, text, length);
  entry.nameLength = static_cast<std::uint8_t>(length);
}

// Texts compare by character codes from the left; a prefix sorts first.
int CompareTexts(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
  // Only the common length is compared byte by byte; the lengths decide when that part is equal.
  std::size_t n = aLength < bLength ? aLength : bLength;
  for (std::size_t i = 0; i < n; ++i) {
    // Going through unsigned char makes bytes above 127 sort after the letters, also where plain
    // char is signed.
    auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : (aLength < bLength ? -1 : 1);
}

// Eight bytes as a number that orders like the bytes read as a text.
std::uint64_t LoadInTextOrder(const char* bytes) {
  std::uint64_t value;
  // Copying the bytes avoids an unaligned read: CompareWithName also passes addresses 6 bytes into
  // a name.
  std::memcpy(&value, bytes, sizeof value);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // A little-endian machine takes the first byte as the least significant one. Swapping makes it
  // the most significant, so the earliest differing character decides the comparison.
  value = __builtin_bswap64(value);
#endif
  return value;
}

// The slot of a 14-character name in the hash table: a mix of all its bytes.
unsigned HashSlot(const char* name) {
  // Two overlapping loads, bytes 0 to 7 and 6 to 13, cover the 14 characters without reading past
  // them. The bytes stay in machine order, as slots need only agree within one run, not sort.
  std::uint64_t a, b;
  std::memcpy(&a, name, sizeof a);
  std::memcpy(&b, name + kKeyLength - 8, sizeof b);
  std::uint64_t mixed = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  // The top 8 bits give a slot from 0 to 255, which matches the 256 entries of hashSlots, so the
  // first probe needs no bounds check. Changing the size of that array means changing this shift.
  return static_cast<unsigned>(mixed >> 56);
}

}  // namespace

// `word` must have 14 readable bytes, blank-padded. Ordinary rows take the fast path; a removed
// row, with length 1, and the sentinel, with length 3, go through CompareTexts. There a longer key
// never equals a shorter name, so even a key of 14 blanks does not match a removed row.
int CompareWithName(const char* word, const KeywordEntry& entry) {
  if (entry.nameLength != kKeyLength)
    return CompareTexts(word, kKeyLength, entry.name, entry.nameLength);
  // Two 14-character texts: bytes 0 to 7, then bytes 6 to 13 (6 and 7 are
  // equal by then), each compared as one number.
  std::uint64_t a = LoadInTextOrder(word), b = LoadInTextOrder(entry.name);
  // PROCEDURAL against PROCEDURE needs the second load: both begin with PROCEDUR, and then bytes 6
  // to 13 are URAL against URE, where A sorts before E, so the result is -1.
  if (a == b) {
    a = LoadInTextOrder(word + kKeyLength - 8);
    b = LoadInTextOrder(entry.name + kKeyLength - 8);
  }
  // The two comparisons give -1, 0 or 1. A plain difference of 64-bit numbers could wrap or lose
  // its sign when narrowed to int.
  return (a > b) - (a < b);
}

namespace {

// Stores one row with its id at the next free place.
void AddRow(KeywordTable& table, const char* name, int closeBelow, LevelKind openKind,
            int indentStep, KeywordId id) {
  // Row count + 1 is the sentinel's.
  assert(table.nextRow >= 1 && table.nextRow <= kMaxKeywords);
  KeywordEntry& entry = table.rows[table.nextRow];
  std::size_t length = std::strlen(name);
  // A longer name is cut so that SetName stays within the field.
  if (length > kKeyLength) length = kKeyLength;
  SetName(entry, name, length);
  // SetName has just stored the bare length, 5 for BEGIN. Left so, CompareTexts would find a
  // padded 14-character key longer than the name and never equal, and no search would find the
  // word.
  entry.nameLength = kKeyLength;  // stored blank-padded
  entry.closeBelow = static_cast<std::int16_t>(closeBelow);
  entry.openKind = openKind;
  entry.indentStep = static_cast<std::int16_t>(indentStep);
  entry.id = id;
  // The count follows each added row, so the table can be searched by RemoveKeyword as soon as its
  // words are in.
  table.count = table.nextRow;
  ++table.nextRow;
}

}  // namespace

void AddKeyword(KeywordTable& table, const char* name, int closeBelow, LevelKind openKind,
                int indentStep) {
  // The id is worked out from the full name given, before AddRow cuts it to 14 characters.
  AddRow(table, name, closeBelow, openKind, indentStep, IdOf(name));
}

void BuildKeywordTable(KeywordTable& table) {
  // The reset puts nextRow back to 1, so the function can be used again on a finished table.
  // Afterwards count is 77 and nextRow is 78.
  table = KeywordTable{};
  for (const InitialKeyword& k : kInitialList)
    AddRow(table, k.name, k.closeBelow, k.openKind, k.indentStep, k.id);
}

void BuildObjFpcKeywordTable(KeywordTable& table) {
  // Without the reset these rows would be appended to those already there. The 82 words then fill
  // rows 1 to 82, the most AddRow admits, which leaves row 83 for the sentinel.
  table = KeywordTable{};
  for (const InitialKeyword& k : kObjFpcList)
    AddRow(table, k.name, k.closeBelow, k.openKind, k.indentStep, k.id);
}

// Works only on a table that is built but not finished, with `name` padded to 14 characters. The
// row keeps its place and only its name is blanked, so the other rows do not move.
void RemoveKeyword(KeywordTable& table, const char* name) {
  // The table is not indexed yet, so the search runs over all of it. A blanked
  // row sorts below every word, and the lists are removed in ascending order,
  // so the rows blanked so far never mislead the search.
  int low = 1, high = table.count, mid = 1;
  do {
    // Removing AS from the full initial table probes rows 39 (LOCKMES), 19 (EXPORT), 9 (CONST) and
    // 4 (AS).
    mid = (low + high) / 2;
    int cmp = CompareWithName(name, table.rows[mid]);
    // On a match both bounds move past `mid`, here to 5 and 3, which ends the loop with `mid`
    // still on the matching row.
    if (cmp >= 0) low = mid + 1;
    if (cmp <= 0) high = mid - 1;
  } while (low <= high);
  // The loop also ends for a word that is absent, with `mid` on the last row probed, so the match
  // has to be checked again.
  if (CompareWithName(name, table.rows[mid]) != 0) FatalError("Internal table error ");
  SetName(table.rows[mid], " ", 1);
}

// The steps build on each other: the rows are closed up first, since the index, the hash table and
// the length masks are all made from the final row numbers. Words must be added and removed before
// this call; nextRow is not moved back to the new end.
void FinishKeywordTable(KeywordTable& table, ByteSink* listing) {
  int write = 0;
  for (int read = 1; read <= table.count; ++read) {
    if (table.rows[read].name[0] == ' ') continue;
    ++write;
    // `write` never passes `read`, so the copy cannot overwrite a row that is still to be read.
    table.rows[write] = table.rows[read];
    if (listing) WriteKeywordRowLine(*listing, write, table.rows[write]);
  }
  table.count = write;
  // Lower-case letters sort above all capitals, so the sentinel stands above every upper-case key
  // and bounds the search for the last letter in use. The array has two rows more than
  // kMaxKeywords, for the unused row 0 and for this one.
  SetName(table.rows[table.count + 1], "zzz", 3);

  // Each index entry is the first row whose name begins with that letter or a later one. In the
  // Free Pascal table IS is row 38 and LABEL row 39, so J, K and L all get 39; equal neighbouring
  // entries are how LookupKeyword sees that a letter has no words.
  int last = 'A' - 1;
  for (int j = 1; j <= table.count; ++j) {
    int c = static_cast<unsigned char>(table.rows[j].name[0]);
    if (c > last) {
      // The second bound keeps the write within the 27 entries should a name begin with a
      // character above the bracket.
      for (int k = last + 1; k <= c && k <= '['; ++k)
        table.firstLetterIndex[k - 'A'] = static_cast<std::int16_t>(j);
      last = c;
    }
  }
  // Letters after the last keyword point to the sentinel. The entry for the bracket is needed as
  // well, since LookupKeyword reads the entry after its letter, also for Z.
  for (int k = last + 1; k <= '['; ++k)
    table.firstLetterIndex[k - 'A'] = static_cast<std::int16_t>(table.count + 1);
  if (listing)
    for (int k = 'A'; k <= '['; ++k) WriteIndexLine(*listing, k, table.firstLetterIndex[k - 'A']);

  table.hashSlots = {};
  for (int j = 1; j <= table.count; ++j) {
    // Names that hash alike move on to the next free slot, wrapping from 255 to 0. At most 82 of
    // the 256 slots are taken, so a free one is always found. FindKeyword and LookupKeyword must
    // probe in this same order.
    unsigned slot = HashSlot(table.rows[j].name);
    while (table.hashSlots[slot] != 0) slot = (slot + 1) % table.hashSlots.size();
    // Row numbers start at 1, which lets 0 mark a free slot.
    table.hashSlots[slot] = static_cast<std::uint8_t>(j);
  }

  table.prefixLengths = {};
  for (int j = 1; j <= table.count; ++j) {
    const char* name = table.rows[j].name;
    // The stored length is 14 for all rows, so the real one is found by dropping the padding
    // blanks.
    int length = kKeyLength;
    while (length > 0 && name[length - 1] == ' ') --length;
    unsigned a = static_cast<unsigned char>(name[0]) - 'A';
    unsigned b = static_cast<unsigned char>(name[1]) - 'A';
    // DO and DOWNTO share a pair, so entry [3][14] has bits 2 and 6 set, which is 68. A length of
    // at most 14 fits the 16 bits. For a one-letter name the blank in second place would become a
    // huge unsigned number, and the test keeps it out of the array.
    if (a < 26 && b < 26) table.prefixLengths[a][b] |= static_cast<std::uint16_t>(1u << length);
  }
  table.letterPairLengths = {};
  // The low five bits of a letter are its place in the alphabet counted from 1, in either case: D
  // and d both give 4. DO therefore lands at 4 * 32 + 15 = 143.
  for (unsigned a = 0; a < 26; ++a)
    for (unsigned b = 0; b < 26; ++b)
      table.letterPairLengths[(a + 1) << 5 | (b + 1)] = table.prefixLengths[a][b];
}

// Probes as FinishKeywordTable placed the rows, from the word's own slot up to the first free one.
// On a table not yet finished all slots are free and the result is 0. `word` must have 14 readable
// bytes.
int FindKeyword(const KeywordTable& table, const char* word) {
  for (unsigned slot = HashSlot(word); table.hashSlots[slot] != 0;
       slot = (slot + 1) % table.hashSlots.size()) {
    const int candidate = table.hashSlots[slot];
    // Different names can share a slot, so the full 14 characters are compared, padding included.
    if (std::memcmp(word, table.rows[candidate].name, kKeyLength) == 0) return candidate;
  }
  return 0;
}

bool LookupKeyword(const KeywordTable& table, const char* word, int& row) {
  auto first = static_cast<unsigned char>(word[0]);
  // This return and the next one leave `row` as the caller passed it; only a hash hit or the
  // search below sets it.
  if (first < 'A' || first > 'Z') return false;
  int low = table.firstLetterIndex[first - 'A'];
  int high = table.firstLetterIndex[first - 'A' + 1];
  // No keyword begins with this letter, as with K in the Free Pascal table, where both entries are
  // 39.
  if (low == high) return false;
  // A keyword is found through the hash table. Its row is the one the search
  // below would end on, as the names are distinct; only a word that is no
  // keyword needs the search, for the row it leaves.
  for (unsigned slot = HashSlot(word); table.hashSlots[slot] != 0;
       slot = (slot + 1) % table.hashSlots.size()) {
    const int candidate = table.hashSlots[slot];
    if (std::memcmp(word, table.rows[candidate].name, kKeyLength) == 0) {
      row = candidate;
      return true;
    }
  }
  // The interval includes the first row of the next letter (or the sentinel),
  // which sorts above every word of this letter.
  do {
    // In the Free Pascal table IX searches rows 30 to 39 and probes 34, 37, 38 and 39. It ends
    // with `row` on 39, LABEL, the first row of the next letter in use.
    int mid = (low + high) / 2;
    row = mid;
    int cmp = CompareWithName(word, table.rows[mid]);
    if (cmp >= 0) low = mid + 1;
    if (cmp <= 0) high = mid - 1;
  } while (low <= high);
  // Every row up to the count is in the hash table, so a word that got past the probes is no
  // keyword and this comparison yields false; the search has served to set `row`.
  return CompareWithName(word, table.rows[row]) == 0;
}

}  // namespace nivelo
