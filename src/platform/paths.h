// Host paths as text: a path made absolute against the working directory
// and tidied of "." and "..", the directory that holds a path, and the path
// of an entry beside it.
#pragma once

#include <string>
#include <string_view>

namespace nivelo {

/// `hostPath` as an absolute path: relative to the working directory when
/// it does not begin with "/", with "." and empty components dropped and
/// each ".." taking away the component before it (never above the root).
/// A path whose working directory cannot be found is taken from the root.
std::string AbsolutePath(std::string_view hostPath);

/// The directory that holds `hostPath`, as a path to open: the text before
/// its last "/", "/" for "/" itself and for the entries of the root, and
/// "." for a name without a "/". Going up from an absolute path ends at "/".
std::string ParentDirectory(std::string_view hostPath);

/// The path of the entry `name` in the directory that holds `hostPath`:
/// `name` alone when `hostPath` has no "/".
std::string SiblingPath(std::string_view hostPath, std::string_view name);

}  // namespace nivelo
