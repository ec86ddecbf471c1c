// The registry of the temporary files that exist, so that a signal that
// ends the process can still remove them. A signal can come at any moment
// and in any thread, so the registry is a list of records that live in the
// objects that made the files, guarded by a spin lock that the signal
// handler can take too.
#pragma once

#include "platform/signals.h"

namespace nivelo {

/// Where the registry keeps one temporary file.
struct TemporaryRecord {
  int directory = -1;                   ///< The directory that holds it.
  const char* name = nullptr;           ///< Its name in that directory.
  TemporaryRecord* previous = nullptr;  ///< The neighbours in the registry.
  TemporaryRecord* next = nullptr;
};

/// Holds the registry, and the ending signals in this thread, while it
/// lives: files are created, renamed or removed under it, so that a signal
/// never finds a file that the registry does not know of, nor removes one
/// that has just become the target.
class TemporaryFilesHeld {
 public:
  TemporaryFilesHeld();
  ~TemporaryFilesHeld();
  TemporaryFilesHeld(const TemporaryFilesHeld&) = delete;
  TemporaryFilesHeld& operator=(const TemporaryFilesHeld&) = delete;

  /// True once a signal that ends the process has come: no new file then.
  bool Ending() const;
  /// Adds `record`, whose file has just been created.
  void Enter(TemporaryRecord& record);
  /// Takes `record` out, if it is in, and clears it.
  void Leave(TemporaryRecord& record);

 private:
  EndingSignalsHeld held_;  ///< Made before the lock is taken, undone after it is given back.
};

/// Asks that a signal that ends the process first remove every registered
/// temporary file.
void RemoveTemporaryFilesOnEndingSignal();

}  // namespace nivelo
