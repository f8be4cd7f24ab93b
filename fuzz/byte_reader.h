// Reads a fuzzer's input as a stream of small decisions and values. An
// exhausted input answers zeros, so every input is a complete run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vfuzz {

class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }

  // A choice among n (n > 0).
  int pick(int n) { return static_cast<int>(byte() % static_cast<unsigned>(n)); }
  bool flag() { return (byte() & 1) != 0; }

  template <typename T>
  T raw() {
    unsigned char bytes[sizeof(T)] = {};
    for (unsigned char& b : bytes) {
      b = byte();
    }
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
  }

  // Any bit pattern, so NaNs, infinities and subnormals come up as often as
  // the fuzzer likes; a leading choice also offers a few common values.
  double real() {
    switch (pick(8)) {
      case 0:
        return 0.0;
      case 1:
        return 1.0;
      case 2:
        return 0.5;
      case 3:
        return static_cast<double>(static_cast<std::int8_t>(byte())) / 16.0;
      default:
        return raw<double>();
    }
  }

  std::int32_t int32() { return flag() ? static_cast<std::int8_t>(byte()) : raw<std::int32_t>(); }

  std::string text(std::size_t max) {
    const std::size_t n = byte() % (max + 1);
    std::string s;
    for (std::size_t i = 0; i < n && !empty(); ++i) {
      s.push_back(static_cast<char>(byte()));
    }
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace vfuzz
