// A fresh temporary directory for one test, removed with everything in it
// when the test ends, and the small file helpers that tests use around it:
// whole files read and written as bytes, a directory's names, a tree's files.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace nivelo::testing {

namespace fs = std::filesystem;  ///< Short for the file-system library.

/// The bytes of a file; empty when it does not exist.
inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  // Whole blocks, not one character at a time: large trees are read too.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

/// Writes `bytes` to `path`, creating its directories.
inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

/// The names in `dir`, sorted.
inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// Every regular file under `root` (links not followed), by relative path,
/// with its bytes.
inline std::map<std::string, std::string> FileTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      tree[fs::relative(entry.path(), root).string()] = ReadBytes(entry.path());
    }
  }
  return tree;
}

/// A temporary directory that lives as long as the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "nivelo-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Permissions a test removed must not keep the tree from being deleted.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  /// The directory's absolute path.
  const std::string& Path() const { return path_; }
  /// The absolute path of `name` inside the directory.
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  /// Creates the file `name` (and its directories) holding `bytes`.
  void Write(std::string_view name, std::string_view bytes) const {
    WriteBytes(*this / name, bytes);
  }
  /// The bytes of the file `name`; empty when it does not exist.
  std::string Read(std::string_view name) const { return ReadBytes(*this / name); }

 private:
  std::string path_;
};

}  // namespace nivelo::testing
