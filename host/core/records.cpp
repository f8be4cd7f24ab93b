/*
 * Keeps log lines, message boxes and opened paths in three lists behind one mutex; each reader
 * returns a copy made while the lock is held, so its caller can go through it as other threads add
 * more.
 */
#include "core/records.h"

namespace vh {

void SystemRecords::addLog(LogLine line) {
  std::lock_guard lock(mutex_);
  logs_.push_back(std::move(line));
}

void SystemRecords::addMessageBox(MessageBoxRecord box) {
  std::lock_guard lock(mutex_);
  boxes_.push_back(std::move(box));
}

void SystemRecords::addOpenedFile(std::string path) {
  std::lock_guard lock(mutex_);
  opened_.push_back(std::move(path));
}

std::vector<LogLine> SystemRecords::logLines() const {
  std::lock_guard lock(mutex_);
  return logs_;
}

std::vector<MessageBoxRecord> SystemRecords::messageBoxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<std::string> SystemRecords::openedFiles() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void SystemRecords::clear() {
  std::lock_guard lock(mutex_);
  logs_.clear();
  boxes_.clear();
  opened_.clear();
}

}  // namespace vh
