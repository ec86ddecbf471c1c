// Exclusion patterns: their globs, their anchoring and what a settings file
// may not hold.
#include "config/exclude_pattern.h"

#include <utility>
#include <vector>

namespace nivelo {

namespace {

// One step of a glob.
struct GlobToken {
  enum Kind {
    Literal,   // the character `c`
    AnyOne,    // "?": one character but "/"
    AnyRun,    // "*": any run of characters but "/"
    AnyDirs,   // "**/": any number of whole directories, none included
    Anything,  // a final "**": whatever is left
  } kind;
  char c;
};

// The steps of `pattern`.
std::vector<GlobToken> TokensOf(std::string_view pattern) {
  std::vector<GlobToken> tokens;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    if (c == '?') {
      tokens.push_back({GlobToken::AnyOne, c});
      ++i;
    } else if (c == '*') {
      std::size_t end = pattern.find_first_not_of('*', i);
      if (end == std::string_view::npos) end = pattern.size();
      // "**" counts as such only as a whole name.
      bool wholeName = end - i >= 2 && (i == 0 || pattern[i - 1] == '/');
      if (wholeName && end == pattern.size()) {
        tokens.push_back({GlobToken::Anything, c});
        i = end;
      } else if (wholeName && pattern[end] == '/') {
        tokens.push_back({GlobToken::AnyDirs, c});
        i = end + 1;
      } else {
        tokens.push_back({GlobToken::AnyRun, c});
        i = end;
      }
    } else {
      tokens.push_back({GlobToken::Literal, c});
      ++i;
    }
  }
  return tokens;
}

// `absolutePath` relative to the absolute directory `base`, with ".." for
// each name of `base` that it is not below; "" for `base` itself.
std::string RelativeTo(const std::string& absolutePath, const std::string& base) {
  auto namesOf = [](const std::string& path) {
    std::vector<std::string_view> names;
    std::string_view rest = path;
    while (!rest.empty()) {
      std::size_t slash = rest.find('/');
      std::string_view name = rest.substr(0, slash);
      if (!name.empty()) names.push_back(name);
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
    return names;
  };
  std::vector<std::string_view> path = namesOf(absolutePath);
  std::vector<std::string_view> from = namesOf(base);
  std::size_t common = 0;
  while (common < path.size() && common < from.size() && path[common] == from[common]) ++common;
  std::string relative;
  for (std::size_t i = common; i < from.size(); ++i) relative += relative.empty() ? ".." : "/..";
  for (std::size_t i = common; i < path.size(); ++i) {
    if (!relative.empty()) relative += '/';
    relative += path[i];
  }
  return relative;
}

// `text` without the leading "./" and "/" that only say "from here".
std::string_view Unanchored(std::string_view text, bool& anchored) {
  anchored = false;
  for (;;) {
    if (text.rfind("./", 0) == 0 || text == ".") {
      text.remove_prefix(text.size() < 2 ? text.size() : 2);
      anchored = true;
    } else if (!text.empty() && text.front() == '/') {
      text.remove_prefix(1);
      anchored = true;
    } else {
      return text;
    }
  }
}

}  // namespace

bool GlobMatches(std::string_view pattern, std::string_view path) {
  // Which lengths of `path` the steps so far can match, step by step: time
  // in the product of the lengths, whatever the stars.
  const std::size_t size = path.size();
  std::vector<char> reached(size + 1, 0);
  std::vector<char> next(size + 1, 0);
  reached[0] = 1;
  for (const GlobToken& token : TokensOf(pattern)) {
    std::fill(next.begin(), next.end(), 0);
    bool before = false;  // some length below the current one was reached
    for (std::size_t j = 0; j <= size; ++j) {
      switch (token.kind) {
        case GlobToken::Literal:
          if (j < size && reached[j] && path[j] == token.c) next[j + 1] = 1;
          break;
        case GlobToken::AnyOne:
          if (j < size && reached[j] && path[j] != '/') next[j + 1] = 1;
          break;
        case GlobToken::AnyRun:
          next[j] = reached[j] || (j > 0 && next[j - 1] && path[j - 1] != '/');
          break;
        case GlobToken::AnyDirs:
          next[j] = reached[j] || (j > 0 && path[j - 1] == '/' && before);
          before = before || reached[j];
          break;
        case GlobToken::Anything:
          before = before || reached[j];
          next[j] = before;
          break;
      }
    }
    reached.swap(next);
  }
  return reached[size] != 0;
}

ExcludePattern::ExcludePattern(std::string_view text, std::string base) : base(std::move(base)) {
  while (!text.empty() && text.back() == '/') {
    text.remove_suffix(1);
    directoriesOnly = true;
  }
  bool anchored = false;
  text = Unanchored(text, anchored);
  // A name alone matches at any depth; a path is anchored where it stands.
  glob = anchored || text.find('/') != std::string_view::npos ? std::string(text)
                                                              : "**/" + std::string(text);
}

bool ExcludePattern::Matches(const std::string& absolutePath, bool isDirectory) const {
  if (directoriesOnly && !isDirectory) return false;
  std::string relative = RelativeTo(absolutePath, base);
  return !relative.empty() && GlobMatches(glob, relative);
}

std::string ExcludePatternProblem(std::string_view text, bool inSettingsFile) {
  std::string_view rest = text;
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  bool anchored = false;
  rest = Unanchored(rest, anchored);
  if (rest.empty()) {
    return "--exclude needs a PATTERN, as in --exclude=gen/ or --exclude=*_gen.pas";
  }
  if (inSettingsFile) {
    std::string_view names = rest;
    for (;;) {
      std::size_t slash = names.find('/');
      if (names.substr(0, slash) == "..") {
        return "--exclude=" + std::string(text) + " reaches above the settings file's directory";
      }
      if (slash == std::string_view::npos) break;
      names.remove_prefix(slash + 1);
    }
  }
  return {};
}

}  // namespace nivelo
