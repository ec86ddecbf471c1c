// Fatal errors of start-up: invalid option values, a name clash, a broken
// keyword table. They all read the same way on standard output.
#include "base/program_stop.h"

namespace nivelo {

void FatalError(std::string_view message) {
  std::string text = "\n*** NIVELO ERROR ***";
  text += message;
  text += '\n';
  throw ProgramStop{std::move(text), 1};
}

}  // namespace nivelo
