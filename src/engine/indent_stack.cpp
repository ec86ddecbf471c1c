// Stack arithmetic. The stack saturates instead of failing: at the deepest
// level a push replaces the innermost entry, and a pop at the bottom keeps
// the depth at 0.
#include "engine/indent_stack.h"

#include <cassert>

namespace nivelo {

void PushIndent(IndentStack& stack, LevelKind kind, std::int64_t column, std::int64_t scanPos) {
  assert(stack.depth >= 0 && stack.depth <= kMaxDepth);
  if (stack.depth < kMaxDepth) ++stack.depth; else stack.overflowed = true;
  std::int64_t step = column - stack.anchorPos;
  stack.anchorPos = scanPos;
  stack.indentation += step;
  stack.entries[stack.depth] = IndentLevel{kind, step};
}

void PopIndent(IndentStack& stack) {
  assert(stack.depth >= 0 && stack.depth <= kMaxDepth);
  std::int64_t step = stack.entries[stack.depth].step;
  if (stack.depth > 0) --stack.depth;
  stack.indentation -= step;
  if (stack.anchorPos > 0) stack.anchorPos -= step;
}

void PushLevel(IndentStack& stack, LevelKind kind, std::int64_t step) {
  assert(stack.depth >= 0 && stack.depth <= kMaxDepth);
  if (stack.depth < kMaxDepth) ++stack.depth; else stack.overflowed = true;
  stack.entries[stack.depth] = IndentLevel{kind, step};
  stack.indentation += step;
}

void DropLevel(IndentStack& stack) {
  assert(stack.depth >= 0 && stack.depth <= kMaxDepth);
  stack.indentation -= stack.entries[stack.depth].step;
  if (stack.depth > 0) --stack.depth;
}

void WidenLevel(IndentStack& stack, std::int64_t amount) {
  stack.entries[stack.depth].step += amount;
  stack.indentation += amount;
}

}  // namespace nivelo
