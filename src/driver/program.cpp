// The program's entry: start-up, one re-indentation from the input file to
// the output file, and the exit code. Every controlled stop arrives here as
// a ProgramStop; its text goes to standard output and its code is returned.
#include "driver/program.h"

#include <exception>
#include <string>
#include <vector>

#include "config/start_up.h"
#include "driver/program_stop.h"
#include "driver/reindent.h"
#include "platform/files.h"
#include "platform/standard_streams.h"
#include "textutil/text_util.h"

namespace nivelo {

int RunProgram(int argc, char** argv) {
  StandardOutput console;
  try {
    InitTextUtilities();
    std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
    RunPlan plan = StartUp(words, console, ReadStandardInputByte);
    // The input is opened first, so that a missing input never touches an
    // existing output file.
    InputFile in(HostPathFor(plan.inputName, UpperCaseChar), plan.inputName);
    OutputFile out(HostPathFor(plan.outputName, UpperCaseChar), plan.outputName);
    RunReindent(plan.settings, in, out, console);
    in.Close();
    out.Commit();
    return 0;
  } catch (const ProgramStop& stop) {
    WriteStandardOutput(stop.text);
    return stop.exitCode;
  } catch (const std::exception& failure) {
    // Not a stop of our own (out of memory, say): still leave no temporary
    // file behind, which the unwinding to here has seen to.
    WriteStandardOutput(std::string("\n*** NIVELO ERROR *** ") + failure.what() + "\n");
    return 1;
  }
}

}  // namespace nivelo
