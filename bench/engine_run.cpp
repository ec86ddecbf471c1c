// A bare driver of the engine for profiling and for comparing builds: it
// re-indents one file into another with settings given as short flags, with
// no start-up, no messages and no overwrite question. The bytes go through
// the engine's own block-wise source and sink interfaces, over stdio files,
// so that a profile shows the engine and not the command line.
//
//   nivelo_engine_run [FLAGS] IN OUT
//   nivelo_engine_run [FLAGS] --digest FILE...
//
// FLAGS: -n numbers, -m marks, -x X-ray, -k lc|uc|own keyword case,
// -v lc|uc|own identifier case, -i on|off|own indentation, -d 1..6 dialect,
// -s STEP,SECSTEP,indent|align|flat,BODYINDENT,UNITINDENT the house style of
// the Free Pascal dialect (6), pinned.
// With --digest each file is re-indented on its own and one line is printed
// per file: a 64-bit FNV-1a digest of the output, one of the standard-output
// text, the output size and the file name. Two builds that print the same
// lines produced the same bytes.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/byte_stream.h"
#include "base/program_stop.h"
#include "engine/reindent.h"
#include "base/settings.h"

namespace {

// Reads a file block by block.
class StdioSource : public nivelo::ByteSource {
 public:
  explicit StdioSource(std::FILE* file) : file_(file) {}
  std::size_t Read(char* buffer, std::size_t capacity) override {
    return std::fread(buffer, 1, capacity, file_);
  }

 private:
  std::FILE* file_;
};

// Writes a file block by block.
class StdioSink : public nivelo::ByteSink {
 public:
  explicit StdioSink(std::FILE* file) : file_(file) {}
  void Write(const char* data, std::size_t size) override {
    if (std::fwrite(data, 1, size, file_) != size) throw nivelo::ProgramStop{"write failed\n", 101};
  }

 private:
  std::FILE* file_;
};

// Keeps a digest of everything it gets.
class DigestSink : public nivelo::ByteSink {
 public:
  void Write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) {
      digest ^= static_cast<unsigned char>(data[i]);
      digest *= 0x100000001b3ull;
    }
    bytes += size;
  }
  unsigned long long digest = 0xcbf29ce484222325ull;  ///< FNV-1a so far.
  unsigned long long bytes = 0;                       ///< Bytes received.
};

// Sends everything to standard output.
class StdoutSink : public nivelo::ByteSink {
 public:
  void Write(const char* data, std::size_t size) override { std::fwrite(data, 1, size, stdout); }
};

// "2,2,indent,0,0": the five style parameters in table order.
bool ParseStyle(const char* text, nivelo::Style& style) {
  long step = 0, secstep = 0, body = 0, unit = 0;
  char ctl[16] = {};
  if (std::sscanf(text, "%ld,%ld,%15[a-z],%ld,%ld", &step, &secstep, ctl, &body, &unit) != 5)
    return false;
  if (std::strcmp(ctl, "indent") == 0) style.ctlblock = nivelo::CtlBlock::Indent;
  else if (std::strcmp(ctl, "align") == 0) style.ctlblock = nivelo::CtlBlock::Align;
  else if (std::strcmp(ctl, "flat") == 0) style.ctlblock = nivelo::CtlBlock::Flat;
  else return false;
  style.step = step;
  style.secstep = secstep;
  style.bodyindent = body;
  style.unitindent = unit;
  return true;
}

bool ParseCase(const char* text, nivelo::CaseMode& mode) {
  if (std::strcmp(text, "lc") == 0) mode = nivelo::CaseMode::Lc;
  else if (std::strcmp(text, "uc") == 0) mode = nivelo::CaseMode::Uc;
  else if (std::strcmp(text, "own") == 0) mode = nivelo::CaseMode::Own;
  else return false;
  return true;
}

int Usage() {
  std::fputs("usage: nivelo_engine_run [-n] [-m] [-x] [-k lc|uc|own] [-v lc|uc|own] "
             "[-i on|off|own] [-d 1..6] [-s STEP,SECSTEP,indent|align|flat,BODY,UNIT] "
             "(IN OUT | --digest FILE...)\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  nivelo::Settings settings;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-' && argv[arg][1] != '-' && argv[arg][1] != '\0';
       ++arg) {
    const char* flag = argv[arg];
    const char* value = arg + 1 < argc ? argv[arg + 1] : nullptr;
    if (std::strcmp(flag, "-n") == 0) {
      settings.numbersOn = true;
    } else if (std::strcmp(flag, "-m") == 0) {
      settings.marksOn = true;
    } else if (std::strcmp(flag, "-x") == 0) {
      settings.xrayOn = true;
    } else if (std::strcmp(flag, "-k") == 0 && value && ParseCase(value, settings.keywordCase)) {
      ++arg;
    } else if (std::strcmp(flag, "-v") == 0 && value &&
               ParseCase(value, settings.identifierCase)) {
      ++arg;
    } else if (std::strcmp(flag, "-i") == 0 && value) {
      ++arg;
      if (std::strcmp(value, "on") == 0) settings.indent = nivelo::IndentMode::On;
      else if (std::strcmp(value, "off") == 0) settings.indent = nivelo::IndentMode::Off;
      else if (std::strcmp(value, "own") == 0) settings.indent = nivelo::IndentMode::Own;
      else return Usage();
    } else if (std::strcmp(flag, "-d") == 0 && value && value[0] >= '1' && value[0] <= '6' &&
               value[1] == '\0') {
      ++arg;
      settings.dialect = static_cast<nivelo::Dialect>(value[0] - '0');
    } else if (nivelo::Style style;
               std::strcmp(flag, "-s") == 0 && value && ParseStyle(value, style)) {
      ++arg;
      settings.style = style;
    } else {
      return Usage();
    }
  }
  if (arg < argc && std::strcmp(argv[arg], "--digest") == 0) {
    for (++arg; arg < argc; ++arg) {
      std::FILE* in = std::fopen(argv[arg], "rb");
      if (!in) {
        std::perror(argv[arg]);
        return 2;
      }
      StdioSource source(in);
      DigestSink output, console;
      try {
        nivelo::RunReindent(settings, source, output, console);
      } catch (const nivelo::ProgramStop& stop) {
        console.Write(stop.text.data(), stop.text.size());
      }
      std::fclose(in);
      std::printf("%016llx %016llx %llu %s\n", output.digest, console.digest, output.bytes,
                  argv[arg]);
    }
    return 0;
  }
  if (argc - arg != 2) return Usage();
  std::FILE* in = std::fopen(argv[arg], "rb");
  if (!in) {
    std::perror(argv[arg]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[arg + 1], "wb");
  if (!out) {
    std::perror(argv[arg + 1]);
    return 2;
  }
  // The engine does its own buffering; stdio only passes the blocks on.
  std::setvbuf(in, nullptr, _IONBF, 0);
  std::setvbuf(out, nullptr, _IONBF, 0);
  StdioSource source(in);
  StdioSink sink(out);
  StdoutSink console;
  try {
    nivelo::RunReindent(settings, source, sink, console);
  } catch (const nivelo::ProgramStop& stop) {
    std::fputs(stop.text.c_str(), stdout);
    return stop.exitCode;
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 101;
}
