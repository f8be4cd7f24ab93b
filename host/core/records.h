// What the plug-in asked of the host's system services. The stand-in host
// never shows a box or starts a program: it keeps the request and answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace vh {

struct LogLine {
  std::string loggerId;
  std::int32_t audience = 0;
  std::int32_t writeMeta = 0;
  std::string text;
  std::string file;
  std::int32_t line = 0;
};

struct MessageBoxRecord {
  std::int32_t style = 0;
  std::string text;
};

// Safe from any thread: a plug-in may log from a render thread.
class SystemRecords {
 public:
  void addLog(LogLine line);
  void addMessageBox(MessageBoxRecord box);
  void addOpenedFile(std::string path);
  std::vector<LogLine> logLines() const;
  std::vector<MessageBoxRecord> messageBoxes() const;
  std::vector<std::string> openedFiles() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> logs_;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> opened_;
};

}  // namespace vh
