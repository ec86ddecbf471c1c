// The help viewer's entry: finds the help file, opens the terminal, and pages
// the file or says that there is none.
#include "help/help_viewer.h"

#include "help/help_pager.h"
#include "platform/console.h"
#include "platform/files.h"
#include "textutil/text_util.h"

namespace nivelo {

void ShowHelp() {
  std::string helpFileName = BuildHelpFileName(GetEnvValue("HelpDir"), ProgramPath());
  Terminal terminal;
  // Read-only: an installed help file is not writable by its users, and the
  // viewer never writes it.
  if (!FileExists(helpFileName, OpenMode::ReadOnly)) {
    ShowMissingHelp(helpFileName, terminal, terminal);
    return;
  }
  std::vector<std::string> helpLines;
  {
    InputFile file(HostPathFor(helpFileName, UpperCaseChar), helpFileName);
    helpLines = LoadHelpFile(file, terminal);
    file.Close();
  }
  PageHelp(helpLines, terminal, terminal);
}

}  // namespace nivelo
