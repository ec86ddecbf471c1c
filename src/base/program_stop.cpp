// Fatal errors of start-up: invalid option values, a name clash, a broken
// keyword table. They all read the same way on standard output. And the
// words for a failure inside the program, such as memory running out.
#include "base/program_stop.h"

#include <exception>
#include <new>

namespace nivelo {

std::string FatalErrorText(std::string_view message) {
  std::string text = "\n";
  text += kErrorHeading;
  text += message;
  text += '\n';
  return text;
}

void FatalError(std::string_view message) {
  throw ProgramStop{FatalErrorText(message), 1};
}

const char* CurrentFailureWords() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unexpected failure";
  }
}

}  // namespace nivelo
