// Reading source lines.
//
// A line ends at CR LF, a lone CR or a lone LF; a Ctrl-Z ends the text. The
// first line end of the source decides whether the output is written with
// LF or with CR LF line ends.
#include "engine/line_reader.h"

#include <cstring>

#include "base/byte_scan.h"
#include "engine/run.h"

namespace nivelo {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

// Follows the region markers' comments over the block's lines from
// `regionsAt` up to `to`, which none of them holds a marker on.
void CatchUpRegions(LineReader& reader, std::size_t to) {
  if (reader.regionsAt >= to) return;
  PassTextWithoutMarks(reader.regions, reader.dialect, reader.blockData + reader.regionsAt,
                       reader.blockData + to);
  reader.regionsAt = to;
}

// Makes sure unread bytes are in the block; false at the physical end.
bool FillBlock(LineReader& reader) {
  if (reader.blockPos < reader.blockEnd) return true;
  if (reader.textEnded) return false;
  // The lines of the block not followed yet for the region markers'
  // comments are followed before the block goes.
  if (reader.regionsAt != kRegionsEager) {
    CatchUpRegions(reader, reader.blockEnd);
    reader.regionsAt = 0;
  }
  reader.blockPos = 0;
  reader.markerHint = 0;
  if (reader.direct && reader.unread.size() > 2 * kChunkSlack) {
    // All but the last bytes are one block where they lie: a line taken
    // whole from it then has the room after it that a copy in chunks reads.
    reader.blockData = reader.unread.data();
    reader.blockEnd = reader.unread.size() - kChunkSlack;
    reader.unread.remove_prefix(reader.blockEnd);
    return true;
  }
  reader.blockData = reader.block.get();
  if (reader.direct) {
    reader.blockEnd = reader.unread.copy(reader.block.get(), kBlockSize);
    reader.unread.remove_prefix(reader.blockEnd);
  } else {
    reader.blockEnd = reader.source->Read(reader.block.get(), kBlockSize);
  }
  // What a copy in chunks reads past the bytes is never used, but is set.
  std::memset(reader.block.get() + reader.blockEnd, 0, kChunkSlack);
  if (reader.blockEnd == 0) reader.textEnded = true;
  return reader.blockEnd != 0;
}

// The first ":" after an "o" or "O" in the block from `from` on, or the
// block's end: where a region marker may stand. A ":" at `from` itself
// starts a line and so ends no "nivelo:".
std::size_t NextMarkerColon(const LineReader& reader, std::size_t from) {
  const char* block = reader.blockData;
  const char* end = block + reader.blockEnd;
  for (const char* p = block + from; p < end;) {
    const void* found = std::memchr(p, ':', static_cast<std::size_t>(end - p));
    if (found == nullptr) break;
    const char* colon = static_cast<const char*>(found);
    if (colon > block + from && (colon[-1] | 0x20) == 'o')
      return static_cast<std::size_t>(colon - block);
    p = colon + 1;
  }
  return reader.blockEnd;
}

}  // namespace

void OpenLineReader(LineReader& reader, ByteSource& source, bool direct) {
  reader.source = &source;
  // A line is copied out in chunks, which may read past the block's end.
  reader.block.reset(new char[kBlockSize + kChunkSlack]);
  std::memset(reader.block.get() + kBlockSize, 0, kChunkSlack);
  reader.blockData = reader.block.get();
  reader.direct = direct && source.InMemory(reader.unread);
}

bool AtEndOfTextReading(LineReader& reader) {
  if (!FillBlock(reader)) return true;
  if (reader.blockData[reader.blockPos] == kCtrlZ) reader.textEnded = true;
  return reader.textEnded;
}

void ReadRawLine(LineReader& reader, std::string& out) {
  out.clear();
  reader.rawLineEnd = {};  // until one is met: the text ends the line
  while (!reader.textEnded && FillBlock(reader)) {
    const char* begin = reader.blockData + reader.blockPos;
    const char* end = reader.blockData + reader.blockEnd;
    const char* stop = FindLineEnd(begin, end);
    out.append(begin, static_cast<std::size_t>(stop - begin));
    reader.blockPos += static_cast<std::size_t>(stop - begin);
    if (stop == end) continue;
    if (*stop == kCtrlZ) {
      reader.textEnded = true;
      reader.rawLineEnd = {};
      return;
    }
    char lineEnd = *stop;
    ++reader.blockPos;
    reader.rawLineEnd = lineEnd == '\n' ? "\n" : "\r";
    if (lineEnd == '\r' && FillBlock(reader) && reader.blockData[reader.blockPos] == '\n') {
      ++reader.blockPos;
      reader.rawLineEnd = "\r\n";
    }
    if (!reader.lineEndSeen) {
      reader.lineEndSeen = true;
      reader.lfMode = lineEnd == '\n';
    }
    return;
  }
}

bool TakeRawBytes(LineReader& reader, const char*& data, std::size_t& size) {
  if (reader.textEnded || !FillBlock(reader)) return false;
  // A stretch at most as long as an ordinary block, so that what it is
  // copied into need not hold the whole text at once.
  const char* begin = reader.blockData + reader.blockPos;
  std::size_t available = reader.blockEnd - reader.blockPos;
  if (available > kBlockSize) available = kBlockSize;
  const void* ctrlZ = std::memchr(begin, kCtrlZ, available);
  size = ctrlZ == nullptr ? available
                          : static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - begin);
  if (ctrlZ != nullptr) reader.textEnded = true;
  reader.blockPos += size;
  data = begin;
  return size > 0;
}

namespace {

// Takes the next line straight from the block when the block holds all of it
// and its line end, and the line has no form feed: the common case, with no
// copy. Anything else is left to ReadRawLine, and nothing is consumed then.
bool TakeLineInBlock(LineReader& reader, const char*& text, std::size_t& size) {
  if (reader.textEnded || reader.blockPos >= reader.blockEnd) return false;
  const char* begin = reader.blockData + reader.blockPos;
  const char* end = reader.blockData + reader.blockEnd;
  const char* stop = FindLineEndOrFormFeed(begin, end);
  if (stop == end || *stop == '\f') return false;
  std::size_t used = static_cast<std::size_t>(stop - begin);
  if (*stop == kCtrlZ) {
    reader.textEnded = true;
  } else if (*stop == '\n') {
    ++used;
  } else {
    // A CR: whether an LF follows must be seen without reading a new block.
    if (stop + 1 == end) return false;
    used += stop[1] == '\n' ? 2 : 1;
  }
  if (*stop != kCtrlZ && !reader.lineEndSeen) {
    reader.lineEndSeen = true;
    reader.lfMode = *stop == '\n';
  }
  text = begin;
  size = static_cast<std::size_t>(stop - begin);
  reader.blockPos += used;
  return true;
}

// In a source read where it lies, takes the next line where it lies too
// when TakeLineInBlock cannot: one that runs past the block into the last
// bytes of the text, which follow it in memory, or one with a form feed.
// Such a line is never copied whole but into the line buffer, however long
// it is. False, with nothing consumed, when the block is not the source's.
bool TakeLineWhereItLies(LineReader& reader, const char*& text, std::size_t& size) {
  if (!reader.direct || reader.textEnded || reader.blockPos >= reader.blockEnd ||
      reader.blockData == reader.block.get() ||
      reader.blockData + reader.blockEnd != reader.unread.data())
    return false;
  const char* begin = reader.blockData + reader.blockPos;
  const char* end = reader.unread.data() + reader.unread.size();
  const char* stop = FindLineEnd(begin, end);
  std::size_t used = static_cast<std::size_t>(stop - begin);
  reader.rawLineEnd = {};  // the text ends the line, or a Ctrl-Z
  if (stop < end) {
    if (*stop == kCtrlZ) {
      reader.textEnded = true;
    } else {
      const char lineEnd = *stop;
      ++used;
      reader.rawLineEnd = lineEnd == '\n' ? "\n" : "\r";
      if (lineEnd == '\r' && stop + 1 < end && stop[1] == '\n') {
        ++used;
        reader.rawLineEnd = "\r\n";
      }
      if (!reader.lineEndSeen) {
        reader.lineEndSeen = true;
        reader.lfMode = lineEnd == '\n';
      }
    }
  }
  text = begin;
  size = static_cast<std::size_t>(stop - begin);
  // What lies beyond the block comes off the bytes not taken yet.
  const std::size_t inBlock = reader.blockEnd - reader.blockPos;
  if (used <= inBlock) {
    reader.blockPos += used;
  } else {
    reader.blockPos = reader.blockEnd;
    reader.unread.remove_prefix(used - inBlock);
  }
  return true;
}

}  // namespace

namespace {

// The width of the blanks and tabs a line begins with: a blank counts 1, a
// tab moves to the next multiple of 8. Kept far below overflow.
std::int32_t LeadingWidth(const char* text, std::size_t size) {
  constexpr std::int32_t kWidest = 1 << 30;
  std::int32_t width = 0;
  for (std::size_t i = 0; i < size && width < kWidest; ++i) {
    if (text[i] == ' ')
      ++width;
    else if (text[i] == '\t')
      width = (width / 8 + 1) * 8;
    else
      break;
  }
  return width;
}

}  // namespace

std::int32_t SourceWidth(const LineReader& reader) { return reader.sourceWidth; }

void ReadNextLine(Run& run) {
  LineReader& reader = run.reader;
  reader.dialect = run.settings.dialect;
  ++reader.linesRead;
  reader.lineLength = 0;
  run.stack.anchorPos = 0;
  run.cursor.linePending = true;

  const char* text = nullptr;
  std::size_t size = 0;
  bool inBlock = false;  // then it has no form feed, and room after it
  if (reader.formFeedPending) {
    reader.raw.swap(reader.formFeedRest);
    reader.formFeedPending = false;
    text = reader.raw.data();
    size = reader.raw.size();
  } else if (TakeLineInBlock(reader, text, size)) {
    inBlock = true;
  } else {
    // The block may move on while the line is read: what the markers have
    // not followed yet is followed first, and the line's own bytes are read
    // with the line, not as the block goes.
    if (reader.regionsAt != kRegionsEager) CatchUpRegions(reader, reader.blockPos);
    if (!TakeLineWhereItLies(reader, text, size)) {
      reader.regionsAt = kRegionsEager;
      ReadRawLine(reader, reader.raw);
      text = reader.raw.data();
      size = reader.raw.size();
    }
    reader.regionsAt = reader.blockPos;
  }

  // A form feed cuts the line; the text after the run of form feeds is the
  // next line. The rest is copied before anything else is read.
  if (const void* ff = inBlock ? nullptr : std::memchr(text, '\f', size)) {
    std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(ff) - text);
    std::size_t rest = cut;
    while (rest < size && text[rest] == '\f') ++rest;
    if (text == reader.raw.data()) {
      reader.formFeedRest.assign(reader.raw, rest, std::string::npos);
    } else {
      reader.formFeedRest.assign(text + rest, size - rest);
    }
    reader.formFeedPending = true;
    reader.formFeedRun = rest - cut;
    size = cut;
  }

  // A line in the block is read for markers only where the block's search
  // found a place for one (or has not been made: the block's first line).
  // The comments of the lines before it are followed then, all at once, as
  // markers in them would not count; most of the time it is seen at once
  // that they leave none open.
  if (inBlock) {
    const std::size_t lineStart = static_cast<std::size_t>(text - reader.blockData);
    if (reader.markerHint < lineStart) reader.markerHint = NextMarkerColon(reader, lineStart);
    if (reader.markerHint < lineStart + size) {
      CatchUpRegions(reader, lineStart);
      reader.lineLeftAlone = TakeRegionMarks(reader.regions, reader.dialect, text, size);
      reader.regionsAt = lineStart + size;
    } else {
      reader.lineLeftAlone = reader.regions.off;  // changed only by a marker
    }
  } else {
    // Read before the block moved on, or the rest after a form feed: this
    // line's bytes were not passed over, and it is read at once.
    reader.lineLeftAlone = TakeRegionMarks(reader.regions, reader.dialect, text, size);
  }
  std::size_t start = 0;
  if (!run.settings.KeepsOwnIndent())
    // The block has room after every line in it for the reads in chunks.
    start = static_cast<std::size_t>(
        (inBlock ? SkipBlanksAndTabsWithRoom(text, text + size) : SkipBlanksAndTabs(text, text + size)) -
        text);
  if (run.settings.dialect == Dialect::ObjFpc) {
    // Blanks alone are as wide as they are many, the usual case.
    reader.sourceWidth = !run.settings.KeepsOwnIndent() && start < (1u << 30) &&
                                 std::memchr(text, '\t', start) == nullptr
                             ? static_cast<std::int32_t>(start)
                             : LeadingWidth(text, size);
  }
  ++reader.lineIndex;
  std::size_t end = size;
  while (end > start && text[end - 1] == ' ') --end;
  if (reader.lineLeftAlone) {
    // What INDENT OWN would keep before the text: on a line of blanks and
    // tabs alone, those up to its trailing blanks.
    std::size_t own = start;
    if (end == start)
      while (own > 0 && text[own - 1] == ' ') --own;
    reader.ownIndent.assign(text, own);
  }

  // The block has room after every line in it for the copy in chunks.
  const std::size_t length = end - start;
  reader.line.Assign(text + start, length, inBlock);
  reader.lineLength = static_cast<std::int64_t>(length);

  if (run.settings.keywordCase != CaseMode::Own || run.settings.identifierCase != CaseMode::Own) {
    // A line left alone keeps its letters, but the pass still reads it, for
    // the comments and strings it carries to the next line.
    if (reader.lineLeftAlone) reader.ownText.assign(reader.line.data() + 1, length);
    if (run.settings.dialect == Dialect::ObjFpc)
      ObjFpcCaseConversionPass(reader, run.keywords, run.settings);
    else
      CaseConversionPass(reader, run.keywords, run.settings);
    if (reader.lineLeftAlone) std::memcpy(reader.line.data() + 1, reader.ownText.data(), length);
  }
}

}  // namespace nivelo
