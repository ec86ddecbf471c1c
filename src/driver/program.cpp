// Temporary command line: nivelo INPUT OUTPUT with the default settings.
#include "driver/program.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "driver/program_stop.h"
#include "driver/reindent.h"

namespace nivelo {

int RunProgram(int argc, char** argv) {
  if (argc != 3) {
    std::cout << "usage: nivelo INPUT OUTPUT\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cout << argv[1] << ": cannot open\n";
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  try {
    ReindentResult result = ReindentMemory(text.str(), Settings{});
    std::ofstream out(argv[2], std::ios::binary);
    out << result.output;
    std::cout << result.console;
    return out ? 0 : 101;
  } catch (const ProgramStop& stop) {
    std::cout << stop.text;
    return stop.exitCode;
  }
}

}  // namespace nivelo
