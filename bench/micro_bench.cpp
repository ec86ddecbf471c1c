// Micro-benchmarks of the three hot paths of a run: the keyword lookup (every
// word), the line reader with the case conversion pass (every byte), and the
// output writer with guide marks (every line). Each works on a Run built the
// way a real run builds it, over a source that repeats a sample forever and a
// sink that forgets what it gets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_stream.h"
#include "engine/line_reader.h"
#include "engine/output_writer.h"
#include "engine/run.h"
#include "engine/mark_stack.h"
#include "keywords/dialects.h"
#include "keywords/keyword_table.h"

namespace {

// A stretch of ordinary Object Pascal: declarations, statements, comments,
// strings and numbers, indented as people write it.
constexpr std::string_view kSample =
    "unit sample;\n"
    "\n"
    "{$mode objfpc}{$H+}\n"
    "\n"
    "interface\n"
    "\n"
    "uses\n"
    "  SysUtils, Classes;\n"
    "\n"
    "type\n"
    "  TPoint3 = record\n"
    "    x, y, z: Double;   { the coordinates }\n"
    "  end;\n"
    "\n"
    "function Distance(const a, b: TPoint3): Double;\n"
    "\n"
    "implementation\n"
    "\n"
    "(* Straight-line distance between two points,\n"
    "   without any care for overflow. *)\n"
    "function Distance(const a, b: TPoint3): Double;\n"
    "var\n"
    "  dx, dy, dz: Double;\n"
    "  counter: Integer;\n"
    "begin\n"
    "  dx := a.x - b.x;\n"
    "  dy := a.y - b.y;\n"
    "  dz := a.z - b.z;\n"
    "  if (dx = 0) and (dy = 0) and (dz = 0) then\n"
    "    Result := 0\n"
    "  else\n"
    "    begin\n"
    "      for counter := 1 to 3 do\n"
    "        WriteLn('step ', counter, ' of ', 3);\n"
    "      Result := Sqrt(dx * dx + dy * dy + dz * dz);\n"
    "    end;\n"
    "  case Round(Result) of\n"
    "    0: WriteLn('same point');\n"
    "    1..9: WriteLn(\"near\");\n"
    "  else\n"
    "    WriteLn('far: ', Result:0:2, $FF);\n"
    "  end;\n"
    "end;\n"
    "\n";

// A source that hands out the sample again and again.
class RepeatingSource : public nivelo::ByteSource {
 public:
  explicit RepeatingSource(std::string_view text) : text_(text) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    std::size_t done = 0;
    while (done < capacity) {
      std::size_t n = text_.size() - pos_;
      if (n > capacity - done) n = capacity - done;
      std::memcpy(buffer + done, text_.data() + pos_, n);
      done += n;
      pos_ = (pos_ + n) % text_.size();
    }
    return done;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// A sink that keeps nothing.
class NullSink : public nivelo::ByteSink {
 public:
  void Write(const char*, std::size_t size) override { written += size; }
  std::size_t written = 0;  ///< Bytes received.
};

// A run as the program sets it up, for the TURBO dialect; its finished
// table serves every run, as in a batch.
std::unique_ptr<nivelo::Run> MakeRun(const nivelo::Settings& settings, nivelo::ByteSource& in,
                                     nivelo::ByteSink& out) {
  static const nivelo::KeywordTable keywords = nivelo::DialectKeywordTable(nivelo::Dialect::Turbo);
  auto run = std::make_unique<nivelo::Run>(settings, keywords);
  nivelo::OpenLineReader(run->reader, in);
  nivelo::OpenOutputWriter(run->writer, out);
  return run;
}

// The words of the sample, upper-cased and blank-padded as both callers pass
// them: keywords and identifiers mixed as they come.
std::vector<std::string> SampleKeys() {
  std::vector<std::string> keys;
  std::string word;
  for (char raw : kSample) {
    char c = raw >= 'a' && raw <= 'z' ? static_cast<char>(raw - 32) : raw;
    bool wordChar = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (wordChar && (!word.empty() || (c >= 'A' && c <= 'Z'))) {
      word += c;
    } else if (!word.empty()) {
      word.resize(nivelo::kKeyLength, ' ');
      keys.push_back(word);
      word.clear();
    }
  }
  return keys;
}

// Every word of the sample, looked up in the TURBO table.
void BM_LookupKeyword(benchmark::State& state) {
  RepeatingSource in(kSample);
  NullSink out;
  auto run = MakeRun(nivelo::Settings{}, in, out);
  const std::vector<std::string> keys = SampleKeys();
  int row = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& key : keys) found += nivelo::LookupKeyword(run->keywords, key.data(), row);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_LookupKeyword);

// Only keywords, the case where the binary search runs to its end and matches.
void BM_LookupKeywordHits(benchmark::State& state) {
  RepeatingSource in(kSample);
  NullSink out;
  auto run = MakeRun(nivelo::Settings{}, in, out);
  std::vector<std::string> keys;
  for (int r = 1; r <= run->keywords.count; ++r)
    keys.emplace_back(run->keywords.rows[static_cast<std::size_t>(r)].name, nivelo::kKeyLength);
  int row = 0;
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& key : keys) found += nivelo::LookupKeyword(run->keywords, key.data(), row);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_LookupKeywordHits);

// Reading and preparing lines; argument 1 runs the case conversion pass
// (KEYWORDS UC, VARIABLE LC), argument 0 leaves the case alone.
void BM_ReadNextLine(benchmark::State& state) {
  nivelo::Settings settings;
  if (state.range(0) != 0) {
    settings.keywordCase = nivelo::CaseMode::Uc;
    settings.identifierCase = nivelo::CaseMode::Lc;
  }
  RepeatingSource in(kSample);
  NullSink out;
  auto run = MakeRun(settings, in, out);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    nivelo::ReadNextLine(*run);
    bytes += run->reader.lineLength + 1;
    benchmark::DoNotOptimize(run->reader.line.data());
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNextLine)->Arg(0)->Arg(1);

// Writing one prepared line at an indentation of 20 columns; argument 1 has
// guide marks at columns 3, 7, 11 and 15 and line numbers (LIST), argument 0
// neither.
void BM_WriteOutputLine(benchmark::State& state) {
  nivelo::Settings settings;
  if (state.range(0) != 0) {
    settings.marksOn = true;
    settings.numbersOn = true;
  }
  RepeatingSource in("      dx := a.x - b.x;  { a line of ordinary length }\n");
  NullSink out;
  auto run = MakeRun(settings, in, out);
  nivelo::ReadNextLine(*run);
  if (settings.marksOn)
    for (std::int64_t column : {3, 7, 11, 15}) nivelo::PushMark(run->marks, column);
  run->stack.indentation = 20;
  for (auto _ : state) nivelo::WriteOutputLine(*run);
  nivelo::FlushOutput(run->writer);
  state.SetBytesProcessed(static_cast<std::int64_t>(out.written));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteOutputLine)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
