// The registry of temporary files. Whoever holds its lock holds back the
// ending signals in its own thread, so the handler never waits for the
// thread it interrupted; in another thread it waits until the list is
// whole. Once a signal has come, the handler keeps the lock for good: no
// temporary file is created after it has removed them all.
#include "platform/temporary_files.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace nivelo {

namespace {

std::atomic_flag registryLock = ATOMIC_FLAG_INIT;
std::atomic<pid_t> registryHolder{0};  // the thread that holds the lock, or 0
TemporaryRecord* registryHead = nullptr;
std::atomic<bool> stopAsked{false};

// The calling thread's id, which the kernel gives each thread.
pid_t ThisThread() {
  return static_cast<pid_t>(syscall(SYS_gettid));
}

// Removes the temporary files, as a signal is about to end the process.
void RemoveTemporaryFiles() {
  stopAsked.store(true);
  // Only a signal that cannot be held back (an abort) interrupts the
  // holder itself, which may be changing the list: it is left alone.
  if (registryHolder.load() == ThisThread()) return;
  while (registryLock.test_and_set(std::memory_order_acquire)) sched_yield();
  for (TemporaryRecord* record = registryHead; record != nullptr; record = record->next) {
    unlinkat(record->directory, record->name, 0);
  }
  // The lock stays taken.
}

}  // namespace

TemporaryFilesHeld::TemporaryFilesHeld() {
  while (registryLock.test_and_set(std::memory_order_acquire)) sched_yield();
  registryHolder.store(ThisThread());
}

TemporaryFilesHeld::~TemporaryFilesHeld() {
  registryHolder.store(0);
  registryLock.clear(std::memory_order_release);
}

bool TemporaryFilesHeld::Ending() const {
  return stopAsked.load();
}

void TemporaryFilesHeld::Enter(TemporaryRecord& record) {
  record.previous = nullptr;
  record.next = registryHead;
  if (registryHead != nullptr) registryHead->previous = &record;
  registryHead = &record;
}

void TemporaryFilesHeld::Leave(TemporaryRecord& record) {
  if (record.name == nullptr) return;
  if (record.previous != nullptr) record.previous->next = record.next;
  if (record.next != nullptr) record.next->previous = record.previous;
  if (registryHead == &record) registryHead = record.next;
  record = TemporaryRecord{};
}

void RemoveTemporaryFilesOnEndingSignal() {
  CleanUpOnEndingSignal(RemoveTemporaryFiles);
}

}  // namespace nivelo
