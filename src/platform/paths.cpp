// Absolute paths by text alone, from the working directory, and the
// regular-file test.
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace nivelo {

std::string AbsolutePath(std::string_view hostPath) {
  std::string full;
  if (hostPath.empty() || hostPath.front() != '/') {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      if (buffer.size() > (1u << 20)) {
        buffer.assign(1, '\0');
        break;
      }
      buffer.resize(buffer.size() * 2);
    }
    full = buffer.data();
    full += '/';
  }
  full += hostPath;
  // The components, "." and ".." worked out.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= full.size()) {
    std::size_t end = full.find('/', start);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string ParentDirectory(std::string_view absolutePath) {
  std::size_t slash = absolutePath.find_last_of('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(absolutePath.substr(0, slash));
}

bool IsRegularFile(const std::string& hostPath) {
  struct stat info;
  return !hostPath.empty() && stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace nivelo
