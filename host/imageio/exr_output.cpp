/*
 * Sends each operation either to the output or to a growing buffer, chosen by seekable(), while
 * at_ holds the position in both cases.
 */
#include "imageio/exr_output.h"

#include <cstring>

namespace vh::img::detail {

bool ExrOutput::write(const void* data, std::size_t bytes) {
  if (out_.seekable()) {
    if (!out_.write(data, bytes)) {
      return false;
    }
  } else {
    // After a seek back, at_ + bytes may lie within the buffer: those bytes are then overwritten
    // and the size stays.
    if (memory_.size() < at_ + bytes) {
      memory_.resize(at_ + bytes);
    }
    if (bytes > 0) {
      std::memcpy(memory_.data() + at_, data, bytes);
    }
  }
  at_ += bytes;
  return true;
}

bool ExrOutput::seek(std::uint64_t position) {
  if (out_.seekable() && !out_.seek(position)) {
    return false;
  }
  at_ = position;
  return true;
}

bool ExrOutput::readBack(std::uint64_t offset, void* data, std::size_t bytes) {
  if (out_.seekable()) {
    return out_.readBack(offset, data, bytes);
  }
  // Testing the offset first keeps the subtraction from wrapping below zero.
  if (offset > memory_.size() || bytes > memory_.size() - offset) {
    return false;
  }
  std::memcpy(data, memory_.data() + offset, bytes);
  return true;
}

std::string ExrOutput::finish() {
  if (!out_.seekable()) {
    out_.write(memory_.data(), memory_.size());
    std::vector<char>().swap(memory_);
  }
  return out_.failure();
}

}  // namespace vh::img::detail
