// The help viewer's logic: name building, loading, paging, prompt, and the
// missing-file message. The paging loop follows the viewer's old key rules to
// the letter, odd ones included: the Down-arrow key shares its code with "P"
// and so pages back, and an extended key without a meaning leaves the line
// number where it is, which shows an empty page when the page ended at a
// break line.
#include "help/help_pager.h"

#include <algorithm>

#include "base/byte_scan.h"
#include "base/program_stop.h"
#include "textutil/text_util.h"

namespace nivelo {

namespace {

constexpr int kColourNormal = 7;  // light grey
constexpr int kColourHigh = 15;   // bright white
constexpr char kHighlightSwitch = 2;
constexpr int kEsc = 27;
constexpr int kEnter = 13;
constexpr int kPgUp = 73;
constexpr int kPgDn = 81;
constexpr std::string_view kPageBreak = ".PA";
constexpr std::string_view kMargin = "     ";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The part of `path` after its last directory separator.
std::string_view BareName(std::string_view path) {
  auto last = std::find_if(path.rbegin(), path.rend(), IsSeparator);
  return path.substr(static_cast<std::size_t>(path.rend() - last));
}

// Reads a help file byte by byte through a block buffer; a Ctrl-Z ends the text.
class HelpFileReader {
 public:
  explicit HelpFileReader(ByteSource& file) : file_(file) {}

  // True at the physical end or at a Ctrl-Z.
  bool AtEnd() { return Peek() < 0 || Peek() == kCtrlZ; }

  // Reads one line, keeping at most kMaxHelpLineLength characters of it. A
  // line ends at CR LF, a lone CR or a lone LF.
  std::string ReadLine() {
    std::string line;
    while (!AtEnd()) {
      char c = static_cast<char>(Next());
      if (c == '\n') break;
      if (c == '\r') {
        if (Peek() == '\n') Next();
        break;
      }
      if (line.size() < static_cast<std::size_t>(kMaxHelpLineLength)) line += c;
    }
    return line;
  }

 private:
  int Peek() {
    if (pos_ == size_) {
      size_ = file_.Read(buffer_, sizeof buffer_);
      pos_ = 0;
      if (size_ == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int Next() {
    int c = Peek();
    if (c >= 0) ++pos_;
    return c;
  }

  ByteSource& file_;       // the open help file
  char buffer_[4096];      // one block of it
  std::size_t size_ = 0;   // bytes in the buffer
  std::size_t pos_ = 0;    // next byte to hand out
};

// Waits for a key that pages: Esc, N, P or an extended key (then its scan
// code). End of input counts as Esc, so the viewer always ends.
int ReadPagingKey(ConsoleKeys& keys) {
  for (;;) {
    int key = keys.ReadKey();
    if (key == kEndOfKeys) return kEsc;
    unsigned char upper = UpperCaseChar(static_cast<unsigned char>(key));
    if (upper == 0) {
      int scan = keys.ReadKey();
      return scan == kEndOfKeys ? kEsc : scan;
    }
    if (upper == kEsc || upper == 'N' || upper == 'P') return key;
  }
}

}  // namespace

std::string BuildHelpFileName(std::string_view helpDir, std::string_view programPath) {
  // A program name without a "." (the normal case here) counts as ending in one.
  if (!helpDir.empty()) {
    std::string_view bare = BareName(programPath);
    std::size_t dot = bare.find('.');
    std::string name(bare.substr(0, dot == std::string_view::npos ? bare.size() : dot));
    return std::string(helpDir) + name + ".HLP";
  }
  std::string_view bare = BareName(programPath);
  std::size_t dot = bare.rfind('.');
  std::size_t keep = programPath.size() - bare.size() + (dot == std::string_view::npos ? bare.size() : dot);
  return std::string(programPath.substr(0, keep)) + ".HLP";
}

std::string InstalledHelpFileName(std::string_view programPath) {
  std::string beside = BuildHelpFileName("", programPath);
  std::string_view name = BareName(beside);
  std::string_view directory = std::string_view(beside).substr(0, beside.size() - name.size());
  return std::string(directory) + "../share/nivelo/" + std::string(name);
}

std::vector<std::string> LoadHelpFile(ByteSource& file, ConsoleScreen& screen) {
  HelpFileReader reader(file);
  std::vector<std::string> helpLines(1);  // slot 0 holds no line
  while (!reader.AtEnd()) {
    helpLines.push_back(reader.ReadLine());
    if (!reader.AtEnd() && static_cast<int>(helpLines.size()) > kMaxHelpLines) {
      screen.Write("Internal HELP buffer too small (" + std::to_string(kMaxHelpLines) + " lines)");
      screen.EndLine();
      // The message is on the screen already; the stop only sets the exit code.
      throw ProgramStop{"", 1};
    }
  }
  return helpLines;
}

std::string PlainHelpText(const std::vector<std::string>& helpLines) {
  std::string text;
  for (std::size_t i = 1; i < helpLines.size(); ++i) {
    const std::string& line = helpLines[i];
    if (line != kPageBreak) {
      std::string shown;
      for (char c : line) {
        if (c != kHighlightSwitch) shown += c;
      }
      // An empty line stays empty: no margin of blanks at its end.
      if (!shown.empty()) text += std::string(kMargin) + shown;
    }
    text += '\n';
  }
  return text;
}

void ShowHelpPrompt(ConsoleScreen& screen) {
  screen.GotoXY(3, 25);
  screen.TextColor(kColourNormal);
  screen.Write("Press ");
  screen.TextColor(kColourHigh);
  screen.Write("'PgDn'");
  screen.TextColor(kColourNormal);
  screen.Write(" for next page ");
  screen.TextColor(kColourHigh);
  screen.Write("'PgUp'");
  screen.TextColor(kColourNormal);
  screen.Write(" for previous, ");
  screen.TextColor(kColourHigh);
  screen.Write("'Esc'");
  screen.TextColor(kColourNormal);
  screen.Write(" to exit Help file.");
}

void PageHelp(const std::vector<std::string>& helpLines, ConsoleScreen& screen, ConsoleKeys& keys) {
  const int lineEnd = static_cast<int>(helpLines.size());
  int i = 1;  // the current line
  screen.TextColor(kColourHigh);
  while (i < lineEnd) {
    int anchor = std::max(i - 1, 1);  // the line just before the page
    screen.ClearScreen();
    bool highlight = false;
    screen.TextColor(kColourNormal);
    while (i < lineEnd && helpLines[i] != kPageBreak) {
      screen.Write(kMargin);
      std::string_view line = helpLines[i];
      std::size_t start = 0;
      for (std::size_t k = 0; k < line.size(); ++k) {
        if (line[k] != kHighlightSwitch) continue;
        screen.Write(line.substr(start, k - start));
        highlight = !highlight;
        screen.TextColor(highlight ? kColourHigh : kColourNormal);
        start = k + 1;
      }
      screen.Write(line.substr(start));
      screen.EndLine();
      ++i;
    }
    ShowHelpPrompt(screen);
    switch (UpperCaseChar(static_cast<unsigned char>(ReadPagingKey(keys)))) {
      case kPgUp:
      case 'P':  // also the Down-arrow key's scan code
        do {
          --anchor;
        } while (anchor >= 1 && helpLines[anchor] != kPageBreak);
        i = anchor + 1;
        break;
      case kPgDn:
      case 'N':
        if (i < lineEnd) {
          ++i;  // past the break line
        } else {
          i = anchor == 1 ? 1 : anchor + 1;  // the last page again
        }
        break;
      case kEsc:
        i = lineEnd;
        screen.EndLine();
        break;
      default:
        break;  // another extended key: the line stays where it is
    }
  }
}

void ShowMissingHelp(std::string_view helpFileName, ConsoleScreen& screen, ConsoleKeys& keys) {
  screen.GotoXY(2, 25);
  std::string_view name = helpFileName;
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  name = BareName(name);
  screen.Write("No help available for command " + std::string(name) + ". Press <RETURN>");
  screen.EndLine();
  for (;;) {
    int key = keys.ReadKey();
    if (key == kEnter || key == kEndOfKeys) return;
  }
}

}  // namespace nivelo
