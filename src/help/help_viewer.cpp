// The help viewer's entry: finds the help file, opens the terminal, and pages
// the file or says that there is none.
#include "help/help_viewer.h"

#include <fstream>

#include "help/help_pager.h"
#include "platform/console.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The help file read block by block.
class HelpFileSource : public ByteSource {
 public:
  explicit HelpFileSource(const std::string& name) : in_(name, std::ios::binary) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    in_.read(buffer, static_cast<std::streamsize>(capacity));
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::ifstream in_;  // the open file
};

}  // namespace

void ShowHelp() {
  std::string helpFileName = BuildHelpFileName(GetEnvValue("HelpDir"), ProgramPath());
  Terminal terminal;
  // Read-only: an installed help file is not writable by its users, and the
  // viewer never writes it.
  if (!FileExists(helpFileName, OpenMode::ReadOnly)) {
    ShowMissingHelp(helpFileName, terminal, terminal);
    return;
  }
  HelpFileSource file(helpFileName);
  std::vector<std::string> helpLines = LoadHelpFile(file, terminal);
  PageHelp(helpLines, terminal, terminal);
}

}  // namespace nivelo
