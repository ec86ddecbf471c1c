// The program's entry: start-up, the run over files, and the exit code.
#pragma once

namespace nivelo {

/// Runs the program on its command line and returns the exit code.
int RunProgram(int argc, char** argv);

}  // namespace nivelo
