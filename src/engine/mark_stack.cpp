// Mark stack arithmetic; the X-ray lines for it are written by the caller.
#include "engine/mark_stack.h"

#include <cassert>

namespace nivelo {

void PushMark(MarkStack& marks, std::int64_t column) {
  assert(marks.markCount >= 0 && marks.markCount <= kMaxMarks);
  if (marks.markCount < kMaxMarks) ++marks.markCount;
  marks.markColumns[marks.markCount] = column;
}

void PopMark(MarkStack& marks) {
  assert(marks.markCount >= 0 && marks.markCount <= kMaxMarks);
  marks.markColumns[marks.markCount] = 0;
  if (marks.markCount > 0) --marks.markCount;
}

}  // namespace nivelo
