// Environment and executable path from Linux: the `environ` block and the
// /proc/self/exe link.
#include "platform/environment.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "textutil/text_util.h"

extern char** environ;

namespace nivelo {

std::vector<std::string> EnvironmentStrings() {
  std::vector<std::string> strings;
  if (environ == nullptr) return strings;
  for (char** entry = environ; *entry != nullptr; ++entry) strings.emplace_back(*entry);
  return strings;
}

std::string EnvironmentValue(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  return value != nullptr ? std::string(value) : std::string();
}

std::string ExecutablePath() {
  // The link's target may be of any length; grow the buffer until it fits.
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) break;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
  // Without /proc, glibc still keeps argv[0] for us.
  return program_invocation_name != nullptr ? std::string(program_invocation_name) : std::string();
}

std::string GetEnvValue(std::string_view name) {
  // The host keeps names in their own case, so the prefix is compared
  // upper-cased on both sides.
  std::string wanted = UpperCaseText(name);
  for (const std::string& entry : EnvironmentStrings()) {
    if (entry.size() < wanted.size()) continue;
    if (UpperCaseText(std::string_view(entry).substr(0, wanted.size())) != wanted) continue;
    std::size_t equals = entry.find('=');
    return equals == std::string::npos ? std::string() : entry.substr(equals + 1);
  }
  return {};
}

}  // namespace nivelo
