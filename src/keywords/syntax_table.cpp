// The syntax tables of the dialects.
#include "keywords/syntax_table.h"

namespace nivelo {
namespace {

// The classes that follow from a table's forms.
constexpr SyntaxTable WithClasses(SyntaxTable table) {
  for (int c = 'A'; c <= 'Z'; ++c) table.classes[c] = table.classes[c + 32] = SyntaxClass::Letter;
  for (unsigned char c : {';', '(', ')', '<', ':', '\'', '"', '\0'}) table.classes[c] = SyntaxClass::Stop;
  if (table.braceComments) table.classes['{'] = SyntaxClass::Stop;
  if (table.dashDashComments) table.classes['-'] = SyntaxClass::Stop;
  if (table.slashSlashComments) table.classes['/'] = SyntaxClass::Stop;
  if (table.dollarDirectives) table.classes['$'] = SyntaxClass::Stop;
  return table;
}

// TURBO: "{ }" and "(* *)", "$" directives.
constexpr SyntaxTable Turbo() {
  SyntaxTable table;
  table.braceComments = true;
  table.parenStarComments = true;
  table.dollarDirectives = true;
  return WithClasses(table);
}

// PASCAL86, C-ZAM, ZAM5100 and ZAM286: "(* *)", "<* *>" and "--" to the
// end of the line, "$" directives.
constexpr SyntaxTable Zam() {
  SyntaxTable table;
  table.parenStarComments = true;
  table.angleStarComments = true;
  table.dashDashComments = true;
  table.dollarDirectives = true;
  return WithClasses(table);
}

// Free Pascal: "{ }", "(* *)" and "//", strings that end with their line,
// directives in comments.
constexpr SyntaxTable FreePascal() {
  SyntaxTable table;
  table.braceComments = true;
  table.parenStarComments = true;
  table.slashSlashComments = true;
  table.stringEnd = StringEnd::WithItsLine;
  table.commentDirectives = true;
  return WithClasses(table);
}

constexpr SyntaxTable kTurbo = Turbo();
constexpr SyntaxTable kZam = Zam();
constexpr SyntaxTable kFreePascal = FreePascal();

}  // namespace

const SyntaxTable& SyntaxTableOf(Dialect dialect) {
  switch (dialect) {
    case Dialect::Turbo:
      return kTurbo;
    case Dialect::ObjFpc:
      return kFreePascal;
    default:
      return kZam;
  }
}

}  // namespace nivelo
