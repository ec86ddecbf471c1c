// The process environment and the program's own file, as the host provides
// them. The text utilities build their DOS-style environment access on this.
#pragma once

#include <string>
#include <vector>

namespace nivelo {

/// The environment strings of the process, each of the form NAME=value, in
/// the order the host keeps them.
std::vector<std::string> EnvironmentStrings();

/// The value of the variable whose name is exactly `name`, letter case
/// included, as every Linux program looks one up; empty when it is not set.
std::string EnvironmentValue(const std::string& name);

/// The running executable's absolute path; argv[0] when the host cannot say.
std::string ExecutablePath();

}  // namespace nivelo
