// The one way the command writes a file: images, scenes, figures, to a file
// name or to standard output.
//
// - "-" is standard output, written as it is; so is any other name of it
//   (/dev/stdout, /dev/fd/1, a link to them).
// - A regular file, or a name not taken yet, is replaced in one step: the
//   bytes go to a temporary file of a fresh name in the same folder, written
//   only through the descriptor that created it, then flushed to the disk and
//   renamed over the target, and the folder flushed too. The replaced file
//   keeps its permissions (and owner and group, where the user may give
//   them). Until then the old file is untouched; the temporary is removed on
//   every failure, at exit and on a signal that ends the process.
// - A regular file that a new one could not stand for (a mount point, a file
//   of several names, another owner's, of a group the user may not give, or
//   with extended attributes a new file cannot be given) is written in
//   place, as a redirect writes it: its old bytes are first copied to a
//   hidden file beside it and flushed, and once the new bytes are flushed
//   the copy goes. A failure puts the old bytes back; where even that fails
//   the copy stays and the failure names it. Where no copy can be made,
//   the file is refused before anything is written.
// - A symbolic link is followed: its target is replaced and the link stays.
// - A device, a FIFO or a socket (and /dev/stderr, /dev/fd/N) is written to
//   directly and never replaced.
// - A file the user may not write, a folder, or with noClobber any existing
//   name, is refused before anything is written. With noClobber the final
//   step refuses a name taken meanwhile, too.
//
// Every write, the flush and the close are checked, and a replaced file must
// be as long as what was written; the first failure sticks, later writes do
// nothing, and commit() reports it. Destroying the
// file without commit() discards what was written (where it can be).
//
// For tests, VAPORA_OUTPUT_FAULT makes every output misbehave: "full:N"
// fails each write past N bytes as a full disk does, "stop:N" stops the
// process (SIGSTOP) once N bytes are written, and "stop:end" just before
// the final rename, so that a test can act at that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace vh::platform {

class OutputFile {
 public:
  // Nothing, and the reason in error (without the name), when the output
  // cannot be written at all.
  static std::unique_ptr<OutputFile> Open(const std::string& name, bool noClobber,
                                          std::string& error);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  const std::string& name() const { return name_; }
  bool isStandardOutput() const { return kind_ == Kind::StandardOutput; }
  // Whether the bytes go to a terminal, by whatever name it was given: what
  // the descriptor written to ends at.
  bool goesToTerminal() const;

  // False once anything failed; failure() says what.
  bool write(const void* data, std::size_t bytes);
  bool write(std::string_view text) { return write(text.data(), text.size()); }
  // Only a regular file can go back and overwrite (an OpenEXR line table).
  bool seekable() const { return kind_ == Kind::Replaced || kind_ == Kind::InPlace; }
  // Why the file is written in place ("" when it is not).
  const std::string& inPlaceReason() const { return inPlace_; }
  bool seek(std::uint64_t offset);
  // A replaced file's bytes as written so far, for a codec to check its file
  // whole before the commit; false (and failure() set) when they cannot be
  // read. end() is where the last byte written ends.
  bool readBack(std::uint64_t offset, void* data, std::size_t bytes);
  std::uint64_t end() const { return end_; }
  const std::string& failure() const { return failure_; }

  // Puts the bytes in place: "" or the reason of the first failure.
  std::string commit();
  // Gives up on what was written (the old bytes back where they were) for
  // reason, and answers it, naming the copy of the old bytes where they
  // could not be put back.
  std::string abandon(std::string reason);

 private:
  enum class Kind { StandardOutput, Direct, Replaced, InPlace };
  OutputFile(std::string name, Kind kind, int fd);
  static std::unique_ptr<OutputFile> OpenInPlace(const std::string& name, const std::string& target,
                                                 std::string why, std::string& error);
  bool flush();
  bool writeOut(const char* data, std::size_t bytes);
  bool fail(const std::string& reason);
  bool startInPlace();
  bool putBack();
  std::string finishReplaced();
  std::string finishInPlace();
  void checkWrittenSize();
  // "" or where the old bytes were left.
  std::string discard();

  std::string name_;
  Kind kind_;
  int fd_;
  // Replaced files only.
  std::string target_;
  std::string temporary_;
  int guard_ = -1;
  FileFacts replaced_;
  bool noClobber_ = false;
  // Written in place only: the copy of the old bytes, and whether the file
  // itself was touched yet.
  std::string inPlace_;
  std::string backup_;
  int backupGuard_ = -1;
  bool started_ = false;

  std::vector<char> buffer_;
  std::uint64_t written_ = 0;   // bytes handed to the system, for the fault switch
  std::uint64_t position_ = 0;  // where the next byte goes
  std::uint64_t end_ = 0;
  std::string failure_;
  bool committed_ = false;
};

}  // namespace vh::platform
