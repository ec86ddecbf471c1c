// Paths on the host as the settings-file search needs them: a path made
// absolute against the working directory and tidied of "." and "..", its
// parent directory, and the test for a regular file.
#pragma once

#include <string>
#include <string_view>

namespace nivelo {

/// `hostPath` as an absolute path: relative to the working directory when
/// it does not begin with "/", with "." and empty components dropped and
/// each ".." taking away the component before it (never above the root).
/// A path whose working directory cannot be found is taken from the root.
std::string AbsolutePath(std::string_view hostPath);

/// The directory that holds `absolutePath` ("/" for "/" itself and for
/// entries of the root).
std::string ParentDirectory(std::string_view absolutePath);

/// True when `hostPath` is a regular file (links followed), readable or not.
bool IsRegularFile(const std::string& hostPath);

}  // namespace nivelo
