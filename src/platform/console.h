// The text console of the help viewer: an 80-by-25 screen with cursor
// placement and two intensities, and a keyboard that delivers DOS key codes.
//
// The viewer talks only to the two small interfaces below, so that its paging
// can run against a scripted keyboard and a screen in memory. `Terminal` is
// the real thing: it writes ANSI sequences to the controlling terminal (or to
// standard output when there is none), reads keys in raw mode and puts the
// terminal back the way it found it on every way out, signals included.
// `AnsiScreen` and `KeyDecoder` hold the byte-level work so it can be tested
// without a terminal.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace nivelo {

/// What the keyboard returns once its input has ended (no terminal, stdin closed).
inline constexpr int kEndOfKeys = -1;

/// The text screen: columns 1 to 80, rows 1 to 25.
class ConsoleScreen {
 public:
  virtual ~ConsoleScreen() = default;
  /// Blanks the screen and puts the cursor at column 1, row 1.
  virtual void ClearScreen() = 0;
  /// Puts the cursor at `column`, `row` (both from 1).
  virtual void GotoXY(int column, int row) = 0;
  /// Selects a DOS text colour (0 to 15; 7 is light grey, 15 bright white).
  virtual void TextColor(int colour) = 0;
  /// Writes `text` at the cursor.
  virtual void Write(std::string_view text) = 0;
  /// Ends the screen line: column 1 of the next row, scrolling at the bottom.
  virtual void EndLine() = 0;
};

/// The keyboard, in DOS codes: an extended key comes as 0 followed by its scan code.
class ConsoleKeys {
 public:
  virtual ~ConsoleKeys() = default;
  /// The next key code (0 to 255), or kEndOfKeys when the input has ended.
  virtual int ReadKey() = 0;
};

/// Turns screen operations into ANSI/VT100 bytes, collected until taken.
class AnsiScreen : public ConsoleScreen {
 public:
  void ClearScreen() override;
  void GotoXY(int column, int row) override;
  void TextColor(int colour) override;
  void Write(std::string_view text) override;
  void EndLine() override;
  /// The bytes written since the last call, handed over and forgotten.
  std::string TakeBytes();

 private:
  std::string bytes_;  ///< Output not yet handed to the terminal.
};

/// Where the key decoder gets raw bytes from.
class KeyByteSource {
 public:
  virtual ~KeyByteSource() = default;
  /// No byte came within the time asked for.
  static constexpr int kTimedOut = -2;
  /// The next byte (0 to 255); kTimedOut after `timeoutMs` milliseconds
  /// (a negative value waits for ever); kEndOfKeys once the input has ended.
  virtual int ReadByte(int timeoutMs) = 0;
};

/// Turns the bytes a terminal sends for its keys into DOS key codes.
class KeyDecoder : public ConsoleKeys {
 public:
  /// How long an Esc waits for the rest of a key sequence.
  static constexpr int kEscapeWaitMs = 50;
  /// Reads from `source`, which must outlive the decoder.
  explicit KeyDecoder(KeyByteSource& source) : source_(source) {}
  int ReadKey() override;

 private:
  /// The scan code of an escape sequence; 0 for one we do not know.
  int ReadEscapeSequence(int introducer);
  /// The next byte, taking a byte held back first.
  int NextByte(int timeoutMs);

  KeyByteSource& source_;  ///< Where the bytes come from.
  int heldByte_ = -1;      ///< A byte read after an Esc that belongs to the next key.
  int pendingScan_ = -1;   ///< The scan code still owed after a 0.
};

/// The real console: the controlling terminal, or standard input and output.
class Terminal : public ConsoleScreen, public ConsoleKeys {
 public:
  /// Opens /dev/tty when there is one, otherwise uses standard input and
  /// output; switches the keyboard to raw mode when it is a terminal.
  Terminal();
  /// Writes what is left, resets the colours and restores the terminal mode.
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void ClearScreen() override { screen_.ClearScreen(); }
  void GotoXY(int column, int row) override { screen_.GotoXY(column, row); }
  void TextColor(int colour) override { screen_.TextColor(colour); }
  void Write(std::string_view text) override { screen_.Write(text); }
  void EndLine() override { screen_.EndLine(); }
  /// Sends the screen output, then reads the next key.
  int ReadKey() override;
  /// Sends the screen output written so far.
  void Flush();

 private:
  struct Device;                    ///< File descriptors and saved terminal mode.
  std::unique_ptr<Device> device_;  ///< The terminal being used.
  AnsiScreen screen_;               ///< Screen output waiting to be sent.
  std::unique_ptr<KeyDecoder> keys_;  ///< Key decoding over the device.
};

}  // namespace nivelo
