// DOS names resolved against the directories of a file system.
#include "platform/dos_names.h"

#include <atomic>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "textutil/text_util.h"

namespace nivelo {

namespace {

// How many directory listings the name lookups have read.
std::atomic<std::uint64_t> listingsRead{0};

// `name` folded with `fold` for comparing without letter case. Bytes above
// 127 are left as they are: they belong to names in encodings that a DOS
// case table knows nothing of.
std::string Folded(std::string_view name, NameFold fold) {
  std::string folded(name);
  for (char& c : folded) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 128) c = static_cast<char>(fold(byte));
  }
  return folded;
}

// One directory's entries, by folded name: for each, the lowest entry name
// (byte by byte) that folds to it.
using FoldedListing = std::unordered_map<std::string, std::string>;

// Reads the listing of `dir` ("" for the working directory) of `files`
// folded with `fold`; false when the directory cannot be read.
bool ReadFoldedListing(const FileSystem& files, const std::string& dir, NameFold fold,
                       FoldedListing& listing) {
  std::vector<std::string> names;
  if (!files.ListNames(dir.empty() ? "." : dir, names)) return false;
  ++listingsRead;
  for (std::string& name : names) {
    auto [place, added] = listing.try_emplace(Folded(name, fold), name);
    if (!added && name < place->second) place->second = std::move(name);
  }
  return true;
}

// Where a kept listing came from: the file system, the directory, the fold.
using ListingKey = std::tuple<const FileSystem*, std::string, NameFold>;

}  // namespace

struct DirectoryListings::Kept {
  std::map<ListingKey, FoldedListing> listings;
};

// What the lookups reach of a DirectoryListings.
struct ListingAccess {
  static std::map<ListingKey, FoldedListing>& Kept(DirectoryListings& listings) {
    return listings.kept_->listings;
  }
};

namespace {

// The entry of directory `dir` ("" for the working directory) that component
// `name` means: itself when it exists as written, else the lowest entry that
// folds to the same text, else `name` unchanged.
std::string MatchComponent(const FileSystem& files, const std::string& dir, const std::string& name,
                           NameFold fold, DirectoryListings* listings) {
  if (files.HasEntry(dir + name)) return name;
  const std::string key = Folded(name, fold);
  if (listings != nullptr) {
    auto& kept = ListingAccess::Kept(*listings);
    auto [place, added] = kept.try_emplace({&files, dir, fold});
    if (added && !ReadFoldedListing(files, dir, fold, place->second)) {
      kept.erase(place);
      return name;
    }
    auto match = place->second.find(key);
    return match == place->second.end() ? name : match->second;
  }
  FoldedListing listing;
  if (!ReadFoldedListing(files, dir, fold, listing)) return name;
  auto match = listing.find(key);
  return match == listing.end() ? name : match->second;
}

// The host path of `name` read with "/" between directories; with
// `dosSeparators`, "\\" too where the part before it names an existing
// directory.
std::string ResolveName(const FileSystem& files, std::string_view name, NameFold fold,
                        bool dosSeparators, DirectoryListings* listings) {
  std::string path;       // the directories resolved so far, each ending in "/"
  std::string component;  // the component being collected
  if (!name.empty() && name.front() == '/') path = "/";
  for (char c : name) {
    if (c == '/') {
      if (!component.empty()) {
        path += MatchComponent(files, path, component, fold, listings) + '/';
      }
      component.clear();
    } else if (c == '\\' && dosSeparators && !component.empty()) {
      std::string matched = MatchComponent(files, path, component, fold, listings);
      if (files.IsDirectory(path + matched)) {
        path += matched + '/';
        component.clear();
      } else {
        component += c;  // not a directory: the backslash is part of the name
      }
    } else {
      component += c;
    }
  }
  if (!component.empty()) path += MatchComponent(files, path, component, fold, listings);
  return path;
}

}  // namespace

std::string HostPathFor(const FileSystem& files, std::string_view name, NameFold fold,
                        DirectoryListings* listings) {
  // A name is read as the host reads it first: an entry named so, with
  // every "\\" in its name, is the one meant. The DOS reading of "\\" is
  // for names that the host has no entry for.
  if (name.find('\\') != std::string_view::npos) {
    std::string literal = ResolveName(files, name, fold, false, listings);
    if (files.HasEntry(literal)) return literal;
  }
  return ResolveName(files, name, fold, true, listings);
}

std::string HostPathIn(const FileSystem& files, const std::string& hostDirectory,
                       const std::string& name, NameFold fold) {
  return hostDirectory + MatchComponent(files, hostDirectory, name, fold, nullptr);
}

DirectoryListings::DirectoryListings() : kept_(new Kept) {}

DirectoryListings::~DirectoryListings() {
  delete kept_;
}

bool FileExists(const FileSystem& files, std::string_view name, OpenMode mode,
                DirectoryListings* listings) {
  return files.CanOpenRegularFile(HostPathFor(files, name, UpperCaseChar, listings),
                                  mode == OpenMode::ReadWrite);
}

bool DirectoryExists(const FileSystem& files, std::string_view name, DirectoryListings* listings) {
  return files.IsDirectory(HostPathFor(files, name, UpperCaseChar, listings));
}

std::uint64_t DirectoryListingsRead() {
  return listingsRead.load();
}

}  // namespace nivelo
