// The line reader over a text held in memory and read where it lies: it must
// give the same lines, line-end mode and form-feed cuts as reading the same
// bytes block by block, whatever the text's length (around the bytes kept
// back at its end for the copies in chunks) and wherever its line ends,
// form feeds and Ctrl-Z fall. The sanitizer build checks that no copy reads
// past the text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/line_reader.h"
#include "engine/run.h"
#include "engine/scan_loop.h"
#include "keywords/dialects.h"

namespace nivelo {
namespace {

// Hands out its bytes a few at a time and hides that it holds them.
class TrickleSource : public ByteSource {
 public:
  explicit TrickleSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t n = std::min<std::size_t>({capacity, bytes_.size() - pos_, 7});
    bytes_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Every line the reader gives, and whether it chose LF line ends.
std::vector<std::string> ReadAll(std::string_view text, bool direct) {
  static const KeywordTable keywords = DialectKeywordTable(Dialect::ObjFpc);
  Settings settings;
  settings.dialect = Dialect::ObjFpc;
  auto run = std::make_unique<Run>(settings, keywords);
  MemorySource memory(text);
  TrickleSource trickle(text);
  OpenLineReader(run->reader, direct ? static_cast<ByteSource&>(memory) : trickle, direct);
  std::vector<std::string> lines;
  while (!EndOfInput(*run)) {
    ReadNextLine(*run);
    lines.emplace_back(run->reader.line.data() + 1,
                       static_cast<std::size_t>(run->reader.lineLength));
  }
  lines.push_back(run->reader.lfMode ? "lf" : "crlf");
  return lines;
}

TEST(LineReader, ReadingWhereTheTextLiesGivesTheSameLines) {
  const std::vector<std::string> endings = {"\n", "\r\n", "\r", "\f", "\f\n", "  \x1a"};
  for (std::size_t length = 0; length < 80; ++length) {
    for (std::size_t e = 0; e < endings.size(); ++e) {
      // Lines of a few lengths, with the ending tried last, and once more
      // in the middle.
      std::string text;
      for (std::size_t i = 0; text.size() < length; ++i) {
        text += std::string(i % 5, ' ') + std::string(i % 11, 'a' + static_cast<char>(i % 26));
        text += i == 3 ? endings[e] : (i % 2 ? "\r\n" : "\n");
      }
      text.resize(length);
      for (const std::string& tail : {std::string(), endings[e]}) {
        const std::string source = text + tail;
        SCOPED_TRACE(testing::Message() << "length " << source.size() << ", ending " << e);
        EXPECT_EQ(ReadAll(source, true), ReadAll(source, false));
      }
    }
  }
}

}  // namespace
}  // namespace nivelo
