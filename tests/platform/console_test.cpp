// The key decoder: the bytes a terminal sends for its keys become DOS key
// codes, a lone Esc is told apart from an escape sequence by a pause, and
// sequences we do not know vanish whole instead of leaking stray letters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"

namespace nivelo {
namespace {

constexpr int kPause = -100;  // in a script: no byte comes for a while

// Bytes with pauses between them; after the script the input has ended.
class ScriptedBytes : public KeyByteSource {
 public:
  explicit ScriptedBytes(std::vector<int> script) : script_(std::move(script)) {}
  int ReadByte(int timeoutMs) override {
    while (next_ < script_.size()) {
      int item = script_[next_++];
      if (item != kPause) return item;
      if (timeoutMs >= 0) return kTimedOut;  // a wait for ever outlasts the pause
    }
    return kEndOfKeys;
  }

 private:
  std::vector<int> script_;
  std::size_t next_ = 0;
};

std::vector<int> Bytes(const std::string& text) {
  return std::vector<int>(text.begin(), text.end());
}

std::vector<int> Decode(std::vector<int> script) {
  ScriptedBytes bytes(std::move(script));
  KeyDecoder decoder(bytes);
  std::vector<int> codes;
  for (int code = decoder.ReadKey(); code != kEndOfKeys; code = decoder.ReadKey()) {
    codes.push_back(code);
    if (codes.size() > 100) break;  // a decoder that never ends
  }
  return codes;
}

TEST(KeyDecoder, KeySequencesBecomeExtendedCodes) {
  struct Case {
    const char* bytes;
    int scan;
  };
  const Case cases[] = {
      {"\x1b[5~", 73},  {"\x1b[6~", 81},   {"\x1b[A", 72},    {"\x1b[B", 80},
      {"\x1b[C", 77},   {"\x1b[D", 75},    {"\x1b[H", 71},    {"\x1b[F", 79},
      {"\x1b[1~", 71},  {"\x1b[4~", 79},   {"\x1b[7~", 71},   {"\x1b[8~", 79},
      {"\x1bOA", 72},   {"\x1bOB", 80},    {"\x1bOH", 71},    {"\x1bOF", 79},
      {"\x1bOP", 59},   {"\x1bOS", 62},    {"\x1b[11~", 59},  {"\x1b[15~", 63},
      {"\x1b[17~", 64}, {"\x1b[21~", 68},  {"\x1b[[A", 59},   {"\x1b[[E", 63},
      {"\x1b[2~", 82},  {"\x1b[3~", 83},   {"\x1b[1;5A", 72}, {"\x1b[6;2~", 81},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(Bytes(c.bytes)), (std::vector<int>{0, c.scan})) << &c.bytes[1];
  }
}

TEST(KeyDecoder, EscapeAndPlainBytes) {
  struct Case {
    const char* name;
    std::vector<int> script;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"plain bytes are themselves", Bytes("nNpP x"), {'n', 'N', 'p', 'P', ' ', 'x'}},
      {"high bytes too", {0x7f, 0xe5, 0xff}, {0x7f, 0xe5, 0xff}},
      {"Enter as CR or LF", Bytes("\r\n"), {13, 13}},
      {"lone Esc before a pause", {27, kPause, 'n'}, {27, 'n'}},
      {"lone Esc at the end", {27}, {27}},
      {"Esc then a letter", Bytes("\x1bn"), {27, 'n'}},
      {"two Escs", {27, 27, kPause}, {27, 27}},
      {"Esc before a key sequence", Bytes("\x1b\x1b[6~"), {27, 0, 81}},
      {"unknown sequence vanishes", Bytes("\x1b[99~x\x1b[200~y\x1b[M"), {'x', 'y'}},
      {"broken-off sequence vanishes", {27, '[', kPause, 'x'}, {'x'}},
      {"sequences in a row", Bytes("\x1b[6~\x1b[5~n"), {0, 81, 0, 73, 'n'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.script), c.codes) << c.name;
}

}  // namespace
}  // namespace nivelo
