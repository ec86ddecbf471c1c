// The diff in one pass. The new text is compared with the old one as it
// comes, byte for byte, through a window on the old text; each line, when
// it ends, is unchanged or changed. Unchanged lines are only remembered by
// where they start in the old text: the last three, which may lead the next
// hunk, and those since the last change, which may join it to the next one
// or end it. A hunk keeps the new text of its changed lines (the old text
// is read again when the hunk is written) and is written as soon as seven
// unchanged lines, or the end, show that nothing more joins it.
#include "cli/unified_diff.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/quoted_name.h"
#include "platform/clock.h"
#include "platform/scratch_file.h"

namespace nivelo {

namespace {

// The first window on the old text, and the largest it grows to: a small
// file costs a small buffer, a large one few reads.
constexpr std::size_t kFirstWindow = 1u << 14;
constexpr std::size_t kLargestWindow = 1u << 16;

// Diff text passed on to the sink at once.
constexpr std::size_t kPassOnAt = 1u << 16;

// The new text of a hunk held in memory before the rest goes to a scratch
// file, and the blocks it is written and read in there.
constexpr std::size_t kHeldInMemory = 1u << 18;
constexpr std::size_t kScratchBlock = 1u << 16;

// The colour sequences of one kind of diff text.
struct Colours {
  const char* start;  // before the line
  const char* stop;   // before its line end
};

// By UnifiedDiffWriter's Ink: plain, header, hunk line, removed, added.
constexpr Colours kColours[] = {{"", ""},
                                {"\x1b[1m", "\x1b[m"},
                                {"\x1b[36m", "\x1b[m"},
                                {"\x1b[31m", "\x1b[m"},
                                {"\x1b[32m", "\x1b[m"}};

// `name` without a leading "./".
std::string_view NameInHeader(std::string_view name) {
  while (name.size() > 2 && name.substr(0, 2) == "./") {
    name.remove_prefix(2);
    while (name.size() > 1 && name.front() == '/') name.remove_prefix(1);
  }
  return name;
}

// Writes the range "START,COUNT" of a hunk side, as diff does: the count is
// left out when it is 1, and an empty side names the line before it.
void AppendRange(std::string& out, std::uint64_t first, std::uint64_t count) {
  out += std::to_string(count == 0 ? first : first + 1);
  if (count != 1) {
    out += ',';
    out += std::to_string(count);
  }
}

}  // namespace

UnifiedDiffWriter::HeldText::HeldText() = default;
UnifiedDiffWriter::HeldText::~HeldText() = default;

void UnifiedDiffWriter::HeldText::Append(const char* data, std::size_t size) {
  size_ += size;
  if (inFile_ == 0 && pending_.empty()) {
    std::size_t room = memory_.size() < kHeldInMemory ? kHeldInMemory - memory_.size() : 0;
    if (!file_ && !noFile_ && size > room) {
      file_ = ScratchFile::Create();
      noFile_ = !file_;
    }
    if (noFile_) room = size;
    std::size_t n = std::min(room, size);
    memory_.append(data, n);
    data += n;
    size -= n;
  }
  if (size == 0) return;
  pending_.append(data, size);
  if (pending_.size() >= kScratchBlock) {
    file_->Append(pending_.data(), pending_.size());
    inFile_ += pending_.size();
    pending_.clear();
  }
}

void UnifiedDiffWriter::HeldText::Read(std::uint64_t begin, std::uint64_t end,
                                       const std::function<void(const char*, std::size_t)>& take) {
  const std::uint64_t inMemory = memory_.size();
  if (begin < inMemory) {
    std::uint64_t stop = std::min(end, inMemory);
    take(memory_.data() + begin, static_cast<std::size_t>(stop - begin));
    begin = stop;
  }
  // The rest: the file, then what has not been written to it yet.
  while (begin < end && begin - inMemory < inFile_) {
    if (block_.empty()) block_.resize(kScratchBlock);
    std::uint64_t at = begin - inMemory;
    std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>({block_.size(), end - begin, inFile_ - at}));
    std::size_t n = file_->ReadAt(block_.data(), want, at);
    if (n == 0) return;
    take(block_.data(), n);
    begin += n;
  }
  if (begin < end) {
    std::uint64_t at = begin - inMemory - inFile_;
    take(pending_.data() + at, static_cast<std::size_t>(end - begin));
  }
}

void UnifiedDiffWriter::HeldText::Clear() {
  memory_.clear();
  if (file_) file_->Clear();
  inFile_ = 0;
  pending_.clear();
  size_ = 0;
}

UnifiedDiffWriter::OldWindow::OldWindow(const OldTextReader& read) : read_(read) {}

std::size_t UnifiedDiffWriter::OldWindow::At(std::uint64_t offset, const char*& bytes) {
  if (offset < start_ || offset >= start_ + size_) {
    if (block_.size() < kLargestWindow) {
      block_.resize(block_.empty() ? kFirstWindow : std::min(2 * block_.size(), kLargestWindow));
    }
    start_ = offset;
    size_ = read_(block_.data(), block_.size(), offset);
  }
  bytes = block_.data() + (offset - start_);
  return static_cast<std::size_t>(start_ + size_ - offset);
}

UnifiedDiffWriter::UnifiedDiffWriter(const DiffFile& file, OldTextReader readOld, ByteSink& out,
                                     DiffColor color)
    : name_(NameInHeader(file.name)),
      oldTime_(file.oldTime),
      newTime_(file.newTime),
      readOld_(std::move(readOld)),
      out_(out),
      colored_(color == DiffColor::Always),
      compared_(readOld_),
      shown_(readOld_) {}

UnifiedDiffWriter::~UnifiedDiffWriter() = default;

void UnifiedDiffWriter::Write(const char* data, std::size_t size) {
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    const std::size_t left = static_cast<std::size_t>(end - p);
    if (lineChanged_) {
      // The rest of a changed line is kept for its hunk.
      const char* feed = static_cast<const char*>(std::memchr(p, '\n', left));
      std::size_t n = feed != nullptr ? static_cast<std::size_t>(feed - p) + 1 : left;
      added_.Append(p, n);
      p += n;
      if (feed != nullptr) EndLine();
      continue;
    }
    const char* old = nullptr;
    std::size_t held = compared_.At(oldLineStart_ + lineLength_, old);
    if (held == 0) {
      Diverge();  // the old text has ended
      continue;
    }
    // Compared up to the line's end at most, so that each line ends where
    // it ends.
    std::size_t n = std::min(held, left);
    const char* feed = static_cast<const char*>(std::memchr(p, '\n', n));
    if (feed != nullptr) n = static_cast<std::size_t>(feed - p) + 1;
    std::size_t same = static_cast<std::size_t>(std::mismatch(p, p + n, old).first - p);
    lineLength_ += same;
    p += same;
    if (same < n) {
      Diverge();
    } else if (feed != nullptr) {
      EndLine();
    }
  }
}

void UnifiedDiffWriter::Diverge() {
  lineChanged_ = true;
  differ_ = true;
  // The line's new text so far is the old text's.
  for (std::uint64_t at = oldLineStart_, stop = oldLineStart_ + lineLength_; at < stop;) {
    const char* bytes = nullptr;
    std::size_t held = compared_.At(at, bytes);
    if (held == 0) break;
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(held, stop - at));
    added_.Append(bytes, n);
    at += n;
  }
}

std::uint64_t UnifiedDiffWriter::OldLineEnd(std::uint64_t offset) {
  for (;;) {
    const char* bytes = nullptr;
    std::size_t held = compared_.At(offset, bytes);
    if (held == 0) return offset;
    const char* feed = static_cast<const char*>(std::memchr(bytes, '\n', held));
    if (feed != nullptr) return offset + static_cast<std::uint64_t>(feed - bytes) + 1;
    offset += held;
  }
}

void UnifiedDiffWriter::EndLine() {
  std::uint64_t begin = oldLineStart_;
  if (!lineChanged_) {
    oldLineStart_ += lineLength_;
    Unchanged(begin, oldLineStart_);
  } else {
    // The old line goes on at least as far as it agreed with the new one.
    oldLineStart_ = OldLineEnd(begin + lineLength_);
    Changed(begin, oldLineStart_, oldLineStart_ > begin ? 1 : 0, 1);
  }
  ++line_;
  lineLength_ = 0;
  lineChanged_ = false;
}

void UnifiedDiffWriter::Unchanged(std::uint64_t oldBegin, std::uint64_t oldEnd) {
  if (!inHunk_ && recentCount_ == kContext) {
    // Only the last lines before a change lead its hunk.
    std::copy(recent_ + 1, recent_ + kContext, recent_);
    --recentCount_;
  }
  recent_[recentCount_++] = oldBegin;
  recentEnd_ = oldEnd;
  if (inHunk_ && recentCount_ == 2 * kContext + 1) {
    // Too far from the next change to share a hunk with it.
    CloseHunk(kContext);
    std::copy(recent_ + recentCount_ - kContext, recent_ + recentCount_, recent_);
    recentCount_ = kContext;
  }
}

void UnifiedDiffWriter::Changed(std::uint64_t oldBegin, std::uint64_t oldEnd,
                                std::uint64_t oldLines, std::uint64_t newLines) {
  if (!inHunk_) {
    inHunk_ = true;
    hunkFirst_ = line_ - recentCount_;
    hunkBegin_ = recentCount_ > 0 ? recent_[0] : oldBegin;
  }
  if (recentCount_ > 0) {
    AddContext(recentEnd_, recentCount_);
    recentCount_ = 0;
  }
  if (runs_.empty() || !runs_.back().changed) {
    Run run;
    run.changed = true;
    runs_.push_back(run);
  }
  Run& run = runs_.back();
  run.oldEnd = oldEnd;
  run.oldLines += oldLines;
  run.newEnd = added_.Size();
  run.newLines += newLines;
}

void UnifiedDiffWriter::AddContext(std::uint64_t end, std::uint64_t lines) {
  Run run;
  run.oldEnd = end;
  run.oldLines = run.newLines = lines;
  run.newEnd = runs_.empty() ? 0 : runs_.back().newEnd;
  runs_.push_back(run);
}

void UnifiedDiffWriter::CloseHunk(std::uint64_t trailing) {
  if (trailing > 0) {
    AddContext(trailing < recentCount_ ? recent_[trailing] : recentEnd_, trailing);
  }
  if (!headersWritten_) WriteHeaders();
  std::uint64_t oldCount = 0, newCount = 0;
  for (const Run& run : runs_) {
    oldCount += run.oldLines;
    newCount += run.newLines;
  }
  const Colours& hunkLine = kColours[colored_ ? kHunkLine : kPlain];
  text_ += hunkLine.start;
  text_ += "@@ -";
  AppendRange(text_, hunkFirst_, oldCount);
  text_ += " +";
  AppendRange(text_, hunkFirst_, newCount);
  text_ += " @@";
  text_ += hunkLine.stop;
  text_ += '\n';
  std::uint64_t oldBegin = hunkBegin_;
  std::uint64_t newBegin = 0;
  for (const Run& run : runs_) {
    if (!run.changed) {
      WriteOldLines(oldBegin, run.oldEnd, ' ', kPlain);
    } else {
      WriteOldLines(oldBegin, run.oldEnd, '-', kRemoved);
      added_.Read(newBegin, run.newEnd,
                  [&](const char* data, std::size_t size) { WriteLines(data, size, '+', kAdded); });
      EndOpenLine(kAdded);
    }
    oldBegin = run.oldEnd;
    newBegin = run.newEnd;
  }
  inHunk_ = false;
  runs_.clear();
  added_.Clear();
}

void UnifiedDiffWriter::WriteHeaders() {
  const Colours& header = kColours[colored_ ? kHeader : kPlain];
  // A name with a blank or a tab is followed by a tab and a time, as diff
  // writes it, so that patch can tell where the name ends.
  const bool timed = name_.find_first_of(" \t") != std::string::npos;
  const std::string shown = QuotedName(name_);
  for (int side = 0; side < 2; ++side) {
    text_ += header.start;
    text_ += side == 0 ? "--- " : "+++ ";
    text_ += shown;
    if (timed) {
      text_ += '\t';
      text_ += LocalTimeText(side == 0 ? oldTime_ : newTime_);
    }
    text_ += header.stop;
    text_ += '\n';
  }
  headersWritten_ = true;
}

void UnifiedDiffWriter::WriteOldLines(std::uint64_t begin, std::uint64_t end, char mark, Ink ink) {
  for (std::uint64_t at = begin; at < end;) {
    const char* bytes = nullptr;
    std::size_t held = shown_.At(at, bytes);
    if (held == 0) break;  // the file has shrunk since it was compared
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(held, end - at));
    WriteLines(bytes, n, mark, ink);
    at += n;
  }
  EndOpenLine(ink);
}

void UnifiedDiffWriter::WriteLines(const char* data, std::size_t size, char mark, Ink ink) {
  const Colours& colours = kColours[colored_ ? ink : kPlain];
  const char* p = data;
  const char* const end = data + size;
  while (p < end) {
    if (pendingReturn_) {
      pendingReturn_ = false;
      if (*p == '\n') {
        text_ += colours.stop;
        text_ += "\r\n";
        lineOpen_ = false;
        ++p;
        Flush(kPassOnAt);
        continue;
      }
      text_ += '\r';
    }
    if (!lineOpen_) {
      text_ += colours.start;
      text_ += mark;
      lineOpen_ = true;
    }
    const char* feed =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    if (feed == nullptr) {
      // The line goes on after this block; a carriage return at its end
      // may stand before the line feed.
      const char* stop = end;
      if (stop[-1] == '\r') {
        --stop;
        pendingReturn_ = true;
      }
      text_.append(p, static_cast<std::size_t>(stop - p));
      Flush(kPassOnAt);
      break;
    }
    // The colours stop before the line end, CR LF or LF.
    const bool crlf = feed > p && feed[-1] == '\r';
    text_.append(p, static_cast<std::size_t>(feed - p) - (crlf ? 1 : 0));
    text_ += colours.stop;
    text_ += crlf ? "\r\n" : "\n";
    lineOpen_ = false;
    p = feed + 1;
    Flush(kPassOnAt);
  }
}

void UnifiedDiffWriter::EndOpenLine(Ink ink) {
  if (pendingReturn_) {
    text_ += '\r';
    pendingReturn_ = false;
  }
  if (!lineOpen_) return;
  text_ += kColours[colored_ ? ink : kPlain].stop;
  text_ += "\n\\ No newline at end of file\n";
  lineOpen_ = false;
}

void UnifiedDiffWriter::Flush(std::size_t atLeast) {
  if (text_.empty() || text_.size() < atLeast) return;
  out_.Write(text_.data(), text_.size());
  text_.clear();
}

bool UnifiedDiffWriter::Finish() {
  // A last new line without a line feed: unchanged only where the old text
  // ends there too.
  if (lineLength_ > 0 || lineChanged_) {
    const char* bytes = nullptr;
    if (!lineChanged_ && compared_.At(oldLineStart_ + lineLength_, bytes) != 0) Diverge();
    EndLine();
  }
  // The old lines past the end of the new text are removed.
  std::uint64_t at = oldLineStart_, lines = 0;
  char last = '\n';
  for (;;) {
    const char* bytes = nullptr;
    std::size_t held = compared_.At(at, bytes);
    if (held == 0) break;
    lines += static_cast<std::uint64_t>(std::count(bytes, bytes + held, '\n'));
    last = bytes[held - 1];
    at += held;
  }
  if (at > oldLineStart_) {
    differ_ = true;
    Changed(oldLineStart_, at, lines + (last != '\n' ? 1 : 0), 0);
  }
  if (inHunk_) CloseHunk(std::min(recentCount_, kContext));
  Flush(1);
  return differ_;
}

std::string UnifiedDiff(const DiffFile& file, std::string_view before, std::string_view after,
                        DiffColor color) {
  MemorySink out;
  UnifiedDiffWriter writer(
      file,
      [before](char* buffer, std::size_t capacity, std::uint64_t offset) -> std::size_t {
        if (offset >= before.size()) return 0;
        return before.copy(buffer, capacity, static_cast<std::size_t>(offset));
      },
      out, color);
  writer.Write(after.data(), after.size());
  writer.Finish();
  return out.bytes;
}

}  // namespace nivelo
