// The nivelo command.
#include "cli/program.h"

int main(int argc, char** argv) { return nivelo::RunProgram(argc, argv); }
