// Mark stack arithmetic; the X-ray lines for it are written by the caller.
#include "engine/mark_stack.h"

namespace nivelo {

void PushMark(MarkStack& marks, std::int64_t column) {
  if (marks.markCount < kMaxMarks) ++marks.markCount;
  marks.markColumns[marks.markCount] = column;
}

void PopMark(MarkStack& marks) {
  marks.markColumns[marks.markCount] = 0;
  if (marks.markCount > 0) --marks.markCount;
}

}  // namespace nivelo
