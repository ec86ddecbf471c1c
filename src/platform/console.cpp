// The help viewer's console on a Linux terminal: ANSI output, raw-mode key
// reading with DOS key codes, and a terminal mode that is always put back.
//
// Raw mode keeps ISIG on, so Ctrl-C still interrupts the viewer as a Linux
// user expects; every signal that ends the process restores the saved mode
// first and then ends it as it would have. Ctrl-Z restores the mode, stops,
// and resumes raw mode on SIGCONT.
#include "platform/console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/descriptor_io.h"
#include "platform/signals.h"

namespace nivelo {

namespace {

// DOS scan codes of the keys a terminal can send as escape sequences.
constexpr int kScanF1 = 59;
constexpr int kScanHome = 71;
constexpr int kScanUp = 72;
constexpr int kScanPgUp = 73;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDown = 80;
constexpr int kScanPgDn = 81;
constexpr int kScanInsert = 82;
constexpr int kScanDelete = 83;
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;

constexpr int kEsc = 27;
constexpr int kEnter = 13;

// The longest escape sequence we bother to collect; anything longer is noise.
constexpr int kMaxSequence = 16;

// The scan code of the letter that ends "ESC [ ..." or "ESC O ..." without a number.
int ScanOfFinalLetter(int final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': return kScanF1;
    case 'Q': return kScanF1 + 1;
    case 'R': return kScanF1 + 2;
    case 'S': return kScanF1 + 3;
    default: return 0;
  }
}

// The scan code of "ESC [ number ~" (VT220 style editing and function keys).
int ScanOfTildeNumber(int number) {
  switch (number) {
    case 1: case 7: return kScanHome;
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;
    case 5: return kScanPgUp;
    case 6: return kScanPgDn;
    case 11: case 12: case 13: case 14: case 15: return kScanF1 + number - 11;
    case 17: case 18: case 19: case 20: case 21: return kScanF1 + 5 + number - 17;
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}

// ANSI colour numbers of the eight DOS base colours (DOS puts blue at 1, ANSI red).
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a signal handler needs to put the terminal back. A signal can come at
// any moment, so this is the one piece of state that has to be reachable from
// static storage; it points at the live Terminal's record only while raw mode
// is on.
struct RawModeRecord {
  int fd = -1;             // the terminal in raw mode
  struct termios saved {};  // the mode to put back
  struct termios raw {};    // the mode to resume after a stop
};
std::atomic<RawModeRecord*> activeRawMode{nullptr};

// The signal that stops a process from the terminal (Ctrl-Z).
constexpr int kHandledSignals[] = {SIGTSTP};
constexpr int kSignalCount = sizeof(kHandledSignals) / sizeof(kHandledSignals[0]);

// Puts the terminal back in the mode it was found in, with the colours reset.
void RestoreTerminalMode(const RawModeRecord& record) {
  ::tcsetattr(record.fd, TCSANOW, &record.saved);
  static const char kResetColours[] = "\x1b[0m";
  // A screen that has gone takes nothing: nothing useful to do about it.
  WriteAll(record.fd, kResetColours, sizeof kResetColours - 1);
}

// Puts the terminal back as a signal is about to end the process.
void RestoreTerminalBeforeTheEnd() {
  int savedErrno = errno;
  if (RawModeRecord* record = activeRawMode.load()) RestoreTerminalMode(*record);
  errno = savedErrno;
}

void InstallRestoringHandler(int signal);

// Puts the terminal back, stops, and takes raw mode up again once the
// process is continued.
void RestoreTerminalOnStop(int signal) {
  int savedErrno = errno;
  RawModeRecord* record = activeRawMode.load();
  if (record != nullptr) RestoreTerminalMode(*record);
  ::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);
  ::raise(signal);
  // Here once the process is continued.
  InstallRestoringHandler(signal);
  if (record != nullptr && activeRawMode.load() == record) {
    ::tcsetattr(record->fd, TCSANOW, &record->raw);
  }
  errno = savedErrno;
}

void InstallRestoringHandler(int signal) {
  struct sigaction action {};
  action.sa_handler = RestoreTerminalOnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  ::sigaction(signal, &action, nullptr);
}

// Raw bytes from a file descriptor, with a deadline for each byte.
class FdByteSource : public KeyByteSource {
 public:
  explicit FdByteSource(int fd) : fd_(fd) {}
  int ReadByte(int timeoutMs) override {
    if (ended_) return kEndOfKeys;
    for (;;) {
      struct pollfd waitFor {};
      waitFor.fd = fd_;
      waitFor.events = POLLIN;
      int ready = ::poll(&waitFor, 1, timeoutMs < 0 ? -1 : timeoutMs);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return End();
      }
      if (ready == 0) return kTimedOut;
      if ((waitFor.revents & POLLNVAL) != 0) return End();
      unsigned char byte = 0;
      ssize_t n = ::read(fd_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      return End();  // end of file, a hang-up or a closed descriptor
    }
  }

 private:
  int End() {
    ended_ = true;
    return kEndOfKeys;
  }
  int fd_;              // where the keys come from
  bool ended_ = false;  // once the input has ended it stays ended
};

}  // namespace

// ---------------------------------------------------------------- AnsiScreen

void AnsiScreen::ClearScreen() { bytes_ += "\x1b[2J\x1b[H"; }

void AnsiScreen::GotoXY(int column, int row) {
  bytes_ += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

void AnsiScreen::TextColor(int colour) {
  // High intensity as both bold and the bright colour, since terminals
  // differ in which of the two they show brighter.
  int base = kAnsiOfDos[colour & 7];
  if ((colour & 8) != 0) {
    bytes_ += "\x1b[1;" + std::to_string(90 + base) + 'm';
  } else {
    bytes_ += "\x1b[22;" + std::to_string(30 + base) + 'm';
  }
}

void AnsiScreen::Write(std::string_view text) { bytes_.append(text); }

void AnsiScreen::EndLine() { bytes_ += "\r\n"; }

std::string AnsiScreen::TakeBytes() {
  std::string taken;
  taken.swap(bytes_);
  return taken;
}

// ---------------------------------------------------------------- KeyDecoder

int KeyDecoder::NextByte(int timeoutMs) {
  if (heldByte_ >= 0) {
    int byte = heldByte_;
    heldByte_ = -1;
    return byte;
  }
  return source_.ReadByte(timeoutMs);
}

int KeyDecoder::ReadKey() {
  if (pendingScan_ >= 0) {
    int scan = pendingScan_;
    pendingScan_ = -1;
    return scan;
  }
  for (;;) {
    int byte = NextByte(-1);
    switch (byte) {
      case kEndOfKeys:
        return kEndOfKeys;
      case '\n':
        // A line feed is Enter when the keys come through a pipe.
        return kEnter;
      case kEsc: {
        int next = NextByte(kEscapeWaitMs);
        if (next == KeyByteSource::kTimedOut || next == kEndOfKeys) return kEsc;
        if (next != '[' && next != 'O') {
          heldByte_ = next;  // Esc typed quickly before another key
          return kEsc;
        }
        int scan = ReadEscapeSequence(next);
        if (scan == 0) continue;  // a sequence we do not know: ignored as a whole
        pendingScan_ = scan;
        return 0;
      }
      default:
        return byte;
    }
  }
}

int KeyDecoder::ReadEscapeSequence(int introducer) {
  int number = -1;          // the first numeric parameter, if any
  bool firstParameter = true;
  for (int length = 0; length < kMaxSequence; ++length) {
    int byte = NextByte(kEscapeWaitMs);
    if (byte < 0) return 0;  // the sequence broke off
    if (introducer == 'O') return ScanOfFinalLetter(byte);
    if (length == 0 && byte == '[') {
      // Linux console function keys: ESC [ [ A to ESC [ [ E are F1 to F5.
      int letter = NextByte(kEscapeWaitMs);
      return letter >= 'A' && letter <= 'E' ? kScanF1 + letter - 'A' : 0;
    }
    if (byte >= '0' && byte <= '9') {
      if (firstParameter) number = (number < 0 ? 0 : number * 10) + (byte - '0');
      continue;
    }
    if (byte == ';') {
      firstParameter = false;  // modifiers (Shift, Ctrl) are not told apart
      continue;
    }
    if (byte >= 0x20 && byte <= 0x3f) continue;  // other parameter bytes
    if (byte == '~') return ScanOfTildeNumber(number);
    if (byte >= 0x40 && byte <= 0x7e) return ScanOfFinalLetter(byte);
    return 0;
  }
  return 0;
}

// ---------------------------------------------------------------- Terminal

struct Terminal::Device {
  int inFd = 0;            // where keys are read
  int outFd = 1;           // where the screen is written
  bool ownsFd = false;     // /dev/tty was opened here and is closed here
  RawModeRecord rawMode;   // the saved mode while raw mode is on
  bool rawModeOn = false;  // raw mode was switched on and must be undone
  struct sigaction previous[kSignalCount] {};  // dispositions before ours
  bool replaced[kSignalCount] = {};             // which ones we replaced
  std::unique_ptr<FdByteSource> bytes;          // raw key bytes
};

Terminal::Terminal() : device_(std::make_unique<Device>()) {
  Device& device = *device_;
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty >= 0) {
    device.inFd = tty;
    device.outFd = tty;
    device.ownsFd = true;
  }
  device.bytes = std::make_unique<FdByteSource>(device.inFd);
  keys_ = std::make_unique<KeyDecoder>(*device.bytes);

  struct termios saved {};
  if (::isatty(device.inFd) == 1 && ::tcgetattr(device.inFd, &saved) == 0) {
    struct termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    device.rawMode.fd = device.inFd;
    device.rawMode.saved = saved;
    device.rawMode.raw = raw;
    // The handlers go in before the mode changes, so no moment is unguarded.
    activeRawMode.store(&device.rawMode);
    CleanUpOnEndingSignal(RestoreTerminalBeforeTheEnd);
    for (int i = 0; i < kSignalCount; ++i) {
      ::sigaction(kHandledSignals[i], nullptr, &device.previous[i]);
      if (device.previous[i].sa_handler == SIG_IGN) continue;  // ignored stays ignored
      InstallRestoringHandler(kHandledSignals[i]);
      device.replaced[i] = true;
    }
    device.rawModeOn = ::tcsetattr(device.inFd, TCSANOW, &raw) == 0;
  }
}

Terminal::~Terminal() {
  Device& device = *device_;
  screen_.Write("\x1b[0m");
  Flush();
  if (device.rawModeOn) ::tcsetattr(device.inFd, TCSANOW, &device.rawMode.saved);
  if (activeRawMode.load() == &device.rawMode) {
    for (int i = 0; i < kSignalCount; ++i) {
      if (device.replaced[i]) ::sigaction(kHandledSignals[i], &device.previous[i], nullptr);
    }
    activeRawMode.store(nullptr);
  }
  if (device.ownsFd) ::close(device.inFd);
}

void Terminal::Flush() {
  std::string bytes = screen_.TakeBytes();
  WriteAll(device_->outFd, bytes.data(), bytes.size());
}

int Terminal::ReadKey() {
  Flush();
  return keys_->ReadKey();
}

}  // namespace nivelo
