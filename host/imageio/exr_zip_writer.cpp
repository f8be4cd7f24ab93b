#include "imageio/exr_zip_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <variant>

#include "imageio/exr_header.h"
#include "platform/fault_setting.h"
#include "platform/thread_start.h"

namespace vh::img::detail {

namespace {

// libdeflate's fastest level: on this shader's images its files are within
// 1 % of OpenEXR's own ZIP files (zlib's), in a quarter less time than its
// level 4 and far less than zlib's (docs/performance.md).
constexpr int kDeflateLevel = 1;

// What a block taken after another failed says: nothing of its own.
constexpr const char* kStopped = "stopped";
constexpr const char* kOutOfMemory = "out of memory";

// For tests, VAPORA_EXR_FAULT=K fails block K (from 1) as a lack of memory
// would, and the worker holding block K-1 waits (up to two seconds) until
// that failure stopped the others, so that a block taken before the stop
// and looked at after it is sure to happen.
int FaultyBlock() {
  static const int block = [] {
    const std::optional<int> k = platform::FaultNumber("VAPORA_EXR_FAULT");
    return k && *k >= 1 ? *k : -1;
  }();
  return block;
}

void PutLittleEndian(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

void PutLittleEndian64(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

std::uint32_t SampleBits(float value) {
  return std::bit_cast<std::uint32_t>(value);
}
std::uint32_t SampleBits(HalfBits value) {
  return value.bits;
}

// The block's lines as the file stores them: each line channel by channel
// in name order (A, B, G, R), each sample little-endian.
template <typename Sample>
void LayOut(const Sample* samples, int width, int channels, int firstLine, int endLine,
            std::uint8_t* out) {
  static constexpr int kRgbOrder[] = {2, 1, 0};
  static constexpr int kRgbaOrder[] = {3, 2, 1, 0};
  const int* order = channels == 4 ? kRgbaOrder : kRgbOrder;
  const std::size_t rowSamples =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
  for (int y = firstLine; y < endLine; ++y) {
    const Sample* row = samples + static_cast<std::size_t>(y) * rowSamples;
    for (int k = 0; k < channels; ++k) {
      const Sample* s = row + order[k];
      for (int x = 0; x < width; ++x, s += channels) {
        const std::uint32_t bits = SampleBits(*s);
        for (std::size_t b = 0; b < sizeof(Sample); ++b) {
          *out++ = static_cast<std::uint8_t>(bits >> (8 * b));
        }
      }
    }
  }
}

// OpenEXR's ZIP preparation, in one pass: the even bytes then the odd ones,
// each byte replaced by its difference from the byte before it in that
// order, plus 128. `bytes` is even (whole samples of two or four bytes).
void SplitAndDifference(const std::uint8_t* in, std::size_t bytes, std::uint8_t* out) {
  const std::size_t half = bytes / 2;
  std::uint8_t* even = out;
  std::uint8_t* odd = out + half;
  even[0] = in[0];
  for (std::size_t k = 1; k < half; ++k) {
    even[k] = static_cast<std::uint8_t>(in[2 * k] - in[2 * k - 2] + 128);
  }
  odd[0] = static_cast<std::uint8_t>(in[1] - in[2 * half - 2] + 128);
  for (std::size_t k = 1; k < half; ++k) {
    odd[k] = static_cast<std::uint8_t>(in[2 * k + 1] - in[2 * k - 1] + 128);
  }
}

struct Block {
  std::vector<std::uint8_t> bytes;  // as in the file: first line, data size, data
  const char* failure = nullptr;
  std::atomic<bool> done{false};
};

class BlockCompressor {
 public:
  BlockCompressor(const ImageBuffer& image, int linesPerBlock)
      : image_(image), linesPerBlock_(linesPerBlock) {}
  ~BlockCompressor() { libdeflate_free_compressor(compressor_); }
  BlockCompressor(const BlockCompressor&) = delete;
  BlockCompressor& operator=(const BlockCompressor&) = delete;

  // Fills the block's bytes; nullptr or what failed.
  const char* compress(int index, Block& block) {
    if (compressor_ == nullptr) {
      compressor_ = libdeflate_alloc_compressor(kDeflateLevel);
      if (compressor_ == nullptr) {
        return kOutOfMemory;
      }
    }
    const int firstLine = index * linesPerBlock_;
    const int endLine = std::min(image_.height, firstLine + linesPerBlock_);
    const std::size_t sampleBytes = image_.type() == SampleType::Half ? 2 : 4;
    const std::size_t bytes = static_cast<std::size_t>(endLine - firstLine) *
                              static_cast<std::size_t>(image_.width) *
                              static_cast<std::size_t>(image_.channels) * sampleBytes;
    laidOut_.resize(bytes);
    split_.resize(bytes);
    deflated_.resize(bytes);
    std::visit(
        [&](const auto& samples) {
          using Sample = std::decay_t<decltype(samples[0])>;
          if constexpr (std::is_same_v<Sample, float> || std::is_same_v<Sample, HalfBits>) {
            LayOut(samples.data(), image_.width, image_.channels, firstLine, endLine,
                   laidOut_.data());
          }
        },
        image_.samples);
    SplitAndDifference(laidOut_.data(), bytes, split_.data());
    // Only a smaller stream is kept; otherwise the block holds its bytes as
    // they are, which is how a reader tells the two apart.
    const std::size_t size =
        libdeflate_zlib_compress(compressor_, split_.data(), bytes, deflated_.data(), bytes - 1);
    const std::uint8_t* data = size > 0 ? deflated_.data() : laidOut_.data();
    const std::size_t dataBytes = size > 0 ? size : bytes;
    block.bytes.resize(8 + dataBytes);
    PutLittleEndian(block.bytes.data(), static_cast<std::uint32_t>(firstLine));
    PutLittleEndian(block.bytes.data() + 4, static_cast<std::uint32_t>(dataBytes));
    std::memcpy(block.bytes.data() + 8, data, dataBytes);
    return nullptr;
  }

 private:
  const ImageBuffer& image_;
  int linesPerBlock_;
  libdeflate_compressor* compressor_ = nullptr;
  std::vector<std::uint8_t> laidOut_;
  std::vector<std::uint8_t> split_;
  std::vector<std::uint8_t> deflated_;
};

}  // namespace

std::string WriteExrZip(ExrOutput& out, const ImageBuffer& image, const ExrZipWriting& writing) {
  const int linesPerBlock = ExrZipLinesPerBlock(writing.singleLines);
  const int count = (image.height + linesPerBlock - 1) / linesPerBlock;
  std::vector<std::uint8_t> opening;
  std::unique_ptr<Block[]> blocks;
  try {
    std::string reason;
    opening = ExrScanLineHeader(
        {image.width, image.height, image.channels, image.type() == SampleType::Half,
         writing.singleLines ? ExrCompressionCode::Zips : ExrCompressionCode::Zip, writing.records},
        reason);
    if (!reason.empty()) {
      return reason;
    }
    blocks = std::make_unique<Block[]>(static_cast<std::size_t>(count));
    // The table's place, filled in at the end.
    opening.resize(opening.size() + 8 * static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  const std::uint64_t tableAt = opening.size() - 8 * static_cast<std::size_t>(count);

  std::atomic<int> nextBlock{0};
  std::atomic<bool> stop{false};
  std::atomic<const char*> firstFailure{nullptr};
  const int faulty = FaultyBlock();
  // Every block taken is marked done, even one taken just before another
  // failed: the writer waits for the blocks in order.
  const auto work = [&] {
    std::optional<BlockCompressor> compressor;
    for (int b = nextBlock.fetch_add(1); b < count; b = nextBlock.fetch_add(1)) {
      Block& block = blocks[static_cast<std::size_t>(b)];
      if (b + 1 == faulty) {
        platform::WaitForStop(stop);
      }
      if (stop.load()) {
        block.failure = kStopped;
      } else {
        try {
          if (!compressor) {
            compressor.emplace(image, linesPerBlock);
          }
          block.failure = b == faulty ? kOutOfMemory : compressor->compress(b, block);
        } catch (const std::bad_alloc&) {
          block.failure = kOutOfMemory;
        }
        if (block.failure != nullptr) {
          const char* none = nullptr;
          firstFailure.compare_exchange_strong(none, block.failure);
          stop.store(true);
        }
      }
      block.done.store(true, std::memory_order_release);
      block.done.notify_one();
    }
  };

  std::string failure = out.write(opening.data(), opening.size()) ? "" : out.failure();
  const int threads = std::min(std::max(writing.threads, 1), count);
  std::vector<std::thread> workers;
  if (failure.empty() && threads > 1) {
    // The workers there are take every block.
    platform::StartThreads(workers, threads, [&](int) { work(); });
  }
  if (failure.empty() && workers.empty()) {
    work();
  }
  for (int b = 0; b < count && failure.empty(); ++b) {
    Block& block = blocks[static_cast<std::size_t>(b)];
    block.done.wait(false, std::memory_order_acquire);
    if (block.failure != nullptr) {
      const char* first = firstFailure.load();
      failure = block.failure == kStopped && first != nullptr ? first : block.failure;
      break;
    }
    PutLittleEndian64(opening.data() + tableAt + 8 * static_cast<std::size_t>(b), out.at());
    if (!out.write(block.bytes.data(), block.bytes.size())) {
      failure = out.failure();
      break;
    }
    std::vector<std::uint8_t>().swap(block.bytes);
    if (writing.progress != nullptr && *writing.progress) {
      (*writing.progress)(static_cast<double>(b + 1) / count);
    }
  }
  stop.store(true);
  for (std::thread& worker : workers) {
    worker.join();
  }
  if (failure.empty() &&
      !(out.seek(tableAt) && out.write(opening.data() + tableAt, opening.size() - tableAt))) {
    failure = out.failure();
  }
  return failure;
}

}  // namespace vh::img::detail
