// The help viewer's entry: finds the help file (in HelpDir, else beside
// the program, else in the share/nivelo of an installation), then pages it
// on the terminal, or writes it as plain text when standard output is no terminal
// (a pipe or a file, where screen control would only be noise).
#include "help/help_viewer.h"

#include "help/help_pager.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/input_files.h"
#include "platform/standard_streams.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

// A screen that keeps only the text written on it, line by line, for a
// message that goes to a stream: cursor moves and colours are dropped.
class TextOnlyScreen : public ConsoleScreen {
 public:
  explicit TextOnlyScreen(ByteSink& sink) : sink_(sink) {}
  void ClearScreen() override {}
  void GotoXY(int, int) override {}
  void TextColor(int) override {}
  void Write(std::string_view text) override { sink_.Write(text.data(), text.size()); }
  void EndLine() override { sink_.Write("\n", 1); }

 private:
  ByteSink& sink_;  // where the text goes
};

// Reads the help file `helpFileName` into lines; an over-long file reports
// on `screen` and stops the run.
std::vector<std::string> ReadHelpLines(const std::string& helpFileName, ConsoleScreen& screen) {
  InputFile file(HostPathFor(HostFileSystem(), helpFileName, UpperCaseChar), helpFileName);
  std::vector<std::string> helpLines = LoadHelpFile(file, screen);
  file.Close();
  return helpLines;
}

// The help as text on standard output, its complaints on standard error.
void WriteHelpText(const std::string& helpFileName) {
  StandardError standardError;
  if (!FileExists(HostFileSystem(), helpFileName, OpenMode::ReadOnly)) {
    // No key to wait for: the reader is no one at a keyboard.
    std::string name = helpFileName;
    std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string message = "No help available for command " + name + "\n";
    standardError.Write(message.data(), message.size());
    return;
  }
  TextOnlyScreen complaints(standardError);
  std::string text = PlainHelpText(ReadHelpLines(helpFileName, complaints));
  StandardOutput standardOutput;
  standardOutput.Write(text.data(), text.size());
}

}  // namespace

void ShowHelp() {
  // HelpDir names the one place to look; without it the help file is
  // beside the program (a build) or in share/nivelo (an installation).
  const std::string helpDir = GetEnvValue("HelpDir");
  std::string helpFileName = BuildHelpFileName(helpDir, ExecutablePath());
  if (helpDir.empty() && !FileExists(HostFileSystem(), helpFileName, OpenMode::ReadOnly)) {
    std::string installed = InstalledHelpFileName(ExecutablePath());
    if (FileExists(HostFileSystem(), installed, OpenMode::ReadOnly)) helpFileName = installed;
  }
  if (!StandardOutputIsTerminal()) {
    WriteHelpText(helpFileName);
    return;
  }
  Terminal terminal;
  // Read-only: an installed help file is not writable by its users, and the
  // viewer never writes it.
  if (!FileExists(HostFileSystem(), helpFileName, OpenMode::ReadOnly)) {
    ShowMissingHelp(helpFileName, terminal, terminal);
    return;
  }
  std::vector<std::string> helpLines = ReadHelpLines(helpFileName, terminal);
  PageHelp(helpLines, terminal, terminal);
}

}  // namespace nivelo
