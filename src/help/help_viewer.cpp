// Stand-in until the terminal viewer lands: shows nothing.
#include "help/help_viewer.h"

namespace nivelo {

void ShowHelp() {}

}  // namespace nivelo
