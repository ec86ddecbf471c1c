// The nivelo command.
#include "driver/program.h"

int main(int argc, char** argv) { return nivelo::RunProgram(argc, argv); }
