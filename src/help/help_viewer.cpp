// The help viewer's entry: finds the help file, opens the terminal, and pages
// the file or says that there is none.
#include "help/help_viewer.h"

#include <cerrno>
#include <fstream>

#include "help/help_pager.h"
#include "platform/console.h"
#include "platform/files.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// The help file read block by block; a failure stops the run with its DOS
// error number, like every other file of the program.
class HelpFileSource : public ByteSource {
 public:
  explicit HelpFileSource(const std::string& helpFileName)
      : name_(helpFileName), hostPath_(HostPathFor(helpFileName, UpperCaseChar)) {
    errno = 0;
    in_.open(hostPath_, std::ios::binary);
    if (!in_) FileError(DosErrorNumber(errno, FileOperation::Open, hostPath_), name_);
  }
  std::size_t Read(char* buffer, std::size_t capacity) override {
    in_.read(buffer, static_cast<std::streamsize>(capacity));
    if (in_.bad()) FileError(DosErrorNumber(errno, FileOperation::Read, hostPath_), name_);
    return static_cast<std::size_t>(in_.gcount());
  }

 private:
  std::string name_;      // the name as the viewer formed it
  std::string hostPath_;  // the host file it means
  std::ifstream in_;      // the open file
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
