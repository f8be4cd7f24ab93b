// Where an OpenEXR file's bytes go: the output itself, or memory first. A
// writer goes back to fill in the table of block offsets, which a stream (a
// pipe, standard output) cannot do: there the file is made in memory and
// written out whole at the end. Either way the file can be read back before
// it is committed (exr_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/output_file.h"

namespace vh::img::detail {

class ExrOutput {
 public:
  explicit ExrOutput(platform::OutputFile& out) : out_(out) {}

  const std::string& name() const { return out_.name(); }

  // False, with failure() set, when the output refused the bytes.
  bool write(const void* data, std::size_t bytes);
  bool seek(std::uint64_t position);
  std::uint64_t at() const { return at_; }

  // The output's first failure, or "".
  const std::string& failure() const { return out_.failure(); }

  std::uint64_t size() const { return out_.seekable() ? out_.end() : memory_.size(); }
  bool readBack(std::uint64_t offset, void* data, std::size_t bytes);

  // When the writer is done: the bytes kept in memory go out. "" or the
  // output's first failure.
  std::string finish();

 private:
  platform::OutputFile& out_;
  std::vector<char> memory_;
  std::uint64_t at_ = 0;
};

}  // namespace vh::img::detail
