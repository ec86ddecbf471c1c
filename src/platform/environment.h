// The process environment and the program's own file, as the host provides
// them, and the DOS-style lookup of a variable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nivelo {

/// The environment strings of the process, each of the form NAME=value, in
/// the order the host keeps them.
std::vector<std::string> EnvironmentStrings();

/// The value of the variable whose name is exactly `name`, letter case
/// included, as every Linux program looks one up; empty when it is not set.
std::string EnvironmentValue(const std::string& name);

/// The value after the first "=" of the first environment string that begins
/// with the upper-cased `name`; empty when there is none. This is the DOS
/// lookup that finds the help directory; every other variable is looked up
/// by its whole name (EnvironmentValue).
std::string GetEnvValue(std::string_view name);

/// The running executable's absolute path; argv[0] when the host cannot say.
std::string ExecutablePath();

}  // namespace nivelo
