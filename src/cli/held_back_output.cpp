// Holding back the output of a filter.
#include "cli/held_back_output.h"

namespace nivelo {

void HeldBackOutput::Write(const char* data, std::size_t size) {
  if (!flowing_ && held_.size() + size <= limit_) {
    held_.append(data, size);
    return;
  }
  if (!flowing_) {
    flowing_ = true;
    Release();
  }
  target_.Write(data, size);
}

void HeldBackOutput::Release() {
  // Cleared before it is written, so that a failed write leaves nothing to
  // be written twice.
  std::string text;
  text.swap(held_);
  if (!text.empty()) target_.Write(text.data(), text.size());
}

}  // namespace nivelo
