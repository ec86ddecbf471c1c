// The words in front of every complaint, and how a settings file's word is
// quoted.
#include "config/complaint.h"

#include "base/quoted_name.h"

namespace nivelo {

namespace {

// How much of one word of a settings file a message quotes: enough to
// recognise it, too little to show a secret that a settings file that is a
// link to somewhere else would hold.
constexpr std::size_t kQuotedLength = 40;

// One byte as a message shows it: itself when it prints, else a C escape.
void AppendShown(std::string& shown, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  // clang-format off
  switch (c) {
    case '\a': shown += "\\a"; return;
    case '\b': shown += "\\b"; return;
    case '\t': shown += "\\t"; return;
    case '\n': shown += "\\n"; return;
    case '\v': shown += "\\v"; return;
    case '\f': shown += "\\f"; return;
    case '\r': shown += "\\r"; return;
    default: break;
  }
  // clang-format on
  if (c >= 0x20 && c < 0x7f) {
    shown += static_cast<char>(c);
  } else {
    shown += "\\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 15];
  }
}

// `message` as a report may show it: every run of characters between
// blanks (the words it quotes among them) cut after its first
// kQuotedLength bytes, marked "...", and every byte that does not print
// written as a C escape ("\n", "\t", "\x7f").
std::string Shown(std::string_view message) {
  std::string shown;
  std::size_t run = 0;  // bytes of the current run so far
  for (char c : message) {
    if (c == ' ') {
      run = 0;
      shown += c;
      continue;
    }
    if (run == kQuotedLength) shown += "...";
    if (run++ >= kQuotedLength) continue;
    AppendShown(shown, static_cast<unsigned char>(c));
  }
  return shown;
}

}  // namespace

ProgramStop StopFor(const Complaint& complaint) {
  switch (complaint.kind) {
    case ComplaintKind::Parameters:
      return {"Parameters: " + complaint.message + "\n", 1};
    case ComplaintKind::Fatal:
      return {FatalErrorText(complaint.message), 1};
    case ComplaintKind::PathNotFound:
      return FileErrorStop(DosError::PathNotFound, complaint.message);
    case ComplaintKind::Program:
      break;
  }
  return {ProgramLine(complaint.message), 1};
}

ProgramStop SettingsFileStop(const std::string& path, std::size_t line,
                             const Complaint& complaint) {
  std::string message = complaint.kind == ComplaintKind::Fatal
                            ? std::string(kErrorHeading) + complaint.message
                            : complaint.message;
  return {QuotedName(path) + ":" + std::to_string(line) + ": " + Shown(message) + "\n", 1};
}

void StopOn(const MaybeComplaint& complaint) {
  if (complaint) throw StopFor(*complaint);
}

void ProgramError(std::string_view message) {
  throw StopFor({ComplaintKind::Program, std::string(message)});
}

std::string ProgramLine(std::string_view message) {
  std::string line = "nivelo: ";
  line += message;
  line += '\n';
  return line;
}

}  // namespace nivelo
