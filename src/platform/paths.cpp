// Host paths by text alone, from the working directory.
#include "platform/paths.h"

#include <unistd.h>

#include <vector>

namespace nivelo {

// Works on the text of paths; only the working directory is asked of the system. A ".." after a
// symbolic link thus drops the link's name, wherever the link leads. The other two functions just
// cut at the last slash and tidy nothing.
std::string AbsolutePath(std::string_view hostPath) {
  std::string full;
  if (hostPath.empty() || hostPath.front() != '/') {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
      // Any getcwd failure doubles the buffer, so this bound ends the loop; the empty string then
      // yields the root.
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
      // With nothing left to drop, ".." is ignored: "/a/../../b" gives "/b".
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

std::string ParentDirectory(std::string_view hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string_view::npos) return ".";
  // For "/x" the cut below would leave an empty string.
  if (slash == 0) return "/";
  return std::string(hostPath.substr(0, slash));
}

std::string SiblingPath(std::string_view hostPath, std::string_view name) {
  std::size_t slash = hostPath.find_last_of('/');
  // Keeping the slash makes root entries work too: "/x" gives "/" plus `name`.
  std::string path(slash == std::string_view::npos ? std::string_view()
                                                   : hostPath.substr(0, slash + 1));
  return path += name;
}

}  // namespace nivelo
