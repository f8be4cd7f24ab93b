#include "imageio/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "platform/fault_setting.h"
#include "platform/thread_start.h"

namespace vh::img::detail {

namespace {

constexpr std::size_t kWindow = 32768;  // deflate's window: the dictionary a strip starts with
// Strips of about this many filtered bytes: enough to keep the cost of
// priming and closing each one small, and many strips for a large image.
constexpr std::size_t kStripBytes = std::size_t{512} * 1024;

// What a strip taken after another failed says: nothing of its own.
constexpr const char* kStopped = "stopped";

// For tests, VAPORA_PNG_FAULT=K fails strip K (from 0) as a lack of memory
// would, and the worker holding strip K-1 waits (up to two seconds) until
// that failure stopped the others, so that a strip taken before the stop
// and looked at after it is sure to happen.
int FaultyStrip() {
  static const int strip = [] {
    const std::optional<int> k = platform::FaultNumber("VAPORA_PNG_FAULT");
    return k && *k >= 1 ? *k : -1;
  }();
  return strip;
}

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value >> 24);
  out[1] = static_cast<std::uint8_t>(value >> 16);
  out[2] = static_cast<std::uint8_t>(value >> 8);
  out[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t ChunkCrc(const std::uint8_t* typeAndData, std::size_t size) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), typeAndData, static_cast<uInt>(size)));
}

// A whole chunk: length, type, data and CRC.
std::vector<std::uint8_t> Chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> chunk(size + 12);
  PutBigEndian(chunk.data(), static_cast<std::uint32_t>(size));
  std::memcpy(chunk.data() + 4, type, 4);
  if (size > 0) {
    std::memcpy(chunk.data() + 8, data, size);
  }
  PutBigEndian(chunk.data() + 8 + size, ChunkCrc(chunk.data() + 4, size + 4));
  return chunk;
}

// The same chunk framed at the end of out, without a copy of its own.
void AppendChunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data,
                 std::size_t size) {
  const std::size_t at = out.size();
  out.resize(at + size + 12);
  PutBigEndian(out.data() + at, static_cast<std::uint32_t>(size));
  std::memcpy(out.data() + at + 4, type, 4);
  if (size > 0) {
    std::memcpy(out.data() + at + 8, data, size);
  }
  PutBigEndian(out.data() + at + 8 + size, ChunkCrc(out.data() + at + 4, size + 4));
}

int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) {
    return a;
  }
  return pb <= pc ? b : c;
}

// The image's rows as PNG bytes (big-endian samples), filtered.
class RowFilter {
 public:
  RowFilter(const ImageBuffer& image, const PngEncoding& encoding)
      : image_(image),
        filter_(encoding.filter),
        bytesPerPixel_(static_cast<std::size_t>(image.channels * encoding.bitsPerChannel / 8)),
        rowBytes_(static_cast<std::size_t>(image.width) * bytesPerPixel_),
        previous_(rowBytes_),
        current_(rowBytes_) {}

  std::size_t filteredRowBytes() const { return rowBytes_ + 1; }

  // Rows must be asked for in order from `first` on.
  void start(int first) {
    next_ = first;
    if (first > 0 && filter_ != PngFilter::None && filter_ != PngFilter::Sub) {
      Raw(first - 1, previous_.data());
    } else {
      std::fill(previous_.begin(), previous_.end(), std::uint8_t{0});
    }
  }

  // Writes the next row's filter byte and filtered bytes to `out`.
  void next(std::uint8_t* out) {
    Raw(next_++, current_.data());
    const std::uint8_t* raw = current_.data();
    const std::uint8_t* up = previous_.data();
    const std::size_t bpp = bytesPerPixel_;
    out[0] = static_cast<std::uint8_t>(filter_);
    std::uint8_t* f = out + 1;
    switch (filter_) {
      case PngFilter::None:
        std::memcpy(f, raw, rowBytes_);
        break;
      case PngFilter::Sub:
        for (std::size_t i = 0; i < rowBytes_; ++i) {
          f[i] = static_cast<std::uint8_t>(raw[i] - (i >= bpp ? raw[i - bpp] : 0));
        }
        break;
      case PngFilter::Up:
        for (std::size_t i = 0; i < rowBytes_; ++i) {
          f[i] = static_cast<std::uint8_t>(raw[i] - up[i]);
        }
        break;
      case PngFilter::Average:
        for (std::size_t i = 0; i < rowBytes_; ++i) {
          const int left = i >= bpp ? raw[i - bpp] : 0;
          f[i] = static_cast<std::uint8_t>(raw[i] - ((left + up[i]) >> 1));
        }
        break;
      case PngFilter::Paeth:
        for (std::size_t i = 0; i < rowBytes_; ++i) {
          const int left = i >= bpp ? raw[i - bpp] : 0;
          const int corner = i >= bpp ? up[i - bpp] : 0;
          f[i] = static_cast<std::uint8_t>(raw[i] - PaethPredictor(left, up[i], corner));
        }
        break;
    }
    previous_.swap(current_);
  }

 private:
  void Raw(int y, std::uint8_t* out) const {
    const std::size_t samples =
        static_cast<std::size_t>(image_.width) * static_cast<std::size_t>(image_.channels);
    const std::size_t first = static_cast<std::size_t>(y) * samples;
    if (const auto* bytes = std::get_if<SampleVector<std::uint8_t>>(&image_.samples)) {
      std::memcpy(out, bytes->data() + first, samples);
      return;
    }
    const std::uint16_t* words = std::get<SampleVector<std::uint16_t>>(image_.samples).data();
    for (std::size_t k = 0; k < samples; ++k) {
      out[2 * k] = static_cast<std::uint8_t>(words[first + k] >> 8);
      out[2 * k + 1] = static_cast<std::uint8_t>(words[first + k]);
    }
  }

  const ImageBuffer& image_;
  PngFilter filter_;
  std::size_t bytesPerPixel_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> previous_;
  std::vector<std::uint8_t> current_;
  int next_ = 0;
};

struct Strip {
  int firstRow = 0;
  int endRow = 0;
  std::vector<std::uint8_t> chunk;  // a whole IDAT chunk
  uLong adler = 0;                  // of the strip's filtered bytes
  std::size_t filteredBytes = 0;
  const char* failure = nullptr;
  std::atomic<bool> done{false};
};

class StripEncoder {
 public:
  StripEncoder(const ImageBuffer& image, const PngEncoding& encoding)
      : encoding_(encoding), rows_(image, encoding) {}

  // Fills the strip's chunk; answers nullptr or what failed.
  const char* encode(Strip& strip, bool first, bool last) {
    z_stream z{};
    const int strategy = encoding_.filter == PngFilter::None ? Z_DEFAULT_STRATEGY : Z_FILTERED;
    if (deflateInit2(&z, encoding_.level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
      return "out of memory";
    }
    const std::unique_ptr<z_stream, int (*)(z_streamp)> guard(&z, deflateEnd);
    const std::size_t rowBytes = rows_.filteredRowBytes();
    row_.resize(rowBytes);
    if (!first && !Prime(z, strip.firstRow)) {
      return "out of memory";
    }
    strip.filteredBytes = rowBytes * static_cast<std::size_t>(strip.endRow - strip.firstRow);
    std::vector<std::uint8_t>& out = strip.chunk;
    out.resize(8 + (first ? 2 : 0) + deflateBound(&z, static_cast<uLong>(strip.filteredBytes)) +
               16);
    std::memcpy(out.data() + 4, "IDAT", 4);
    std::size_t used = 8;
    if (first) {
      out[used++] = 0x78;  // deflate with a 32 KiB window
      out[used++] = ZlibFlags(encoding_.level);
    }
    strip.adler = adler32(0L, Z_NULL, 0);
    rows_.start(strip.firstRow);
    for (int y = strip.firstRow; y < strip.endRow; ++y) {
      rows_.next(row_.data());
      strip.adler = adler32(strip.adler, row_.data(), static_cast<uInt>(rowBytes));
      z.next_in = row_.data();
      z.avail_in = static_cast<uInt>(rowBytes);
      const bool end = y + 1 == strip.endRow;
      if (!Pump(z, out, used, end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH)) {
        return "out of memory";
      }
    }
    const std::size_t dataBytes = used - 8;
    out.resize(used + 4);
    PutBigEndian(out.data(), static_cast<std::uint32_t>(dataBytes));
    PutBigEndian(out.data() + used, ChunkCrc(out.data() + 4, dataBytes + 4));
    return nullptr;
  }

 private:
  // The FLEVEL bits zlib would write for the level, with the check bits.
  static std::uint8_t ZlibFlags(int level) {
    const unsigned flevel = level < 2 ? 0u : level < 6 ? 1u : level == 6 ? 2u : 3u;
    unsigned flags = flevel << 6;
    flags += 31u - ((0x78u * 256u + flags) % 31u);
    return static_cast<std::uint8_t>(flags);
  }

  // Gives the stream the filtered rows before `firstRow` as the dictionary,
  // so the strip compresses as it would in the middle of one stream.
  bool Prime(z_stream& z, int firstRow) {
    const std::size_t rowBytes = rows_.filteredRowBytes();
    const int back = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(firstRow),
                                                            (kWindow + rowBytes - 1) / rowBytes));
    dictionary_.resize(static_cast<std::size_t>(back) * rowBytes);
    rows_.start(firstRow - back);
    for (int k = 0; k < back; ++k) {
      rows_.next(dictionary_.data() + static_cast<std::size_t>(k) * rowBytes);
    }
    const std::size_t size = std::min(dictionary_.size(), kWindow);
    return deflateSetDictionary(&z, dictionary_.data() + dictionary_.size() - size,
                                static_cast<uInt>(size)) == Z_OK;
  }

  // Deflates what the stream holds with `flush`, growing `out` as needed.
  static bool Pump(z_stream& z, std::vector<std::uint8_t>& out, std::size_t& used, int flush) {
    for (;;) {
      if (out.size() - used < 64) {
        out.resize(out.size() * 2);
      }
      z.next_out = out.data() + used;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
      const uInt before = z.avail_out;
      const int status = deflate(&z, flush);
      used += before - z.avail_out;
      if (status == Z_STREAM_ERROR) {
        return false;
      }
      const bool drained = z.avail_in == 0 && z.avail_out != 0;
      if (flush == Z_FINISH ? status == Z_STREAM_END : drained) {
        return true;
      }
    }
  }

  const PngEncoding& encoding_;
  RowFilter rows_;
  std::vector<std::uint8_t> row_;
  std::vector<std::uint8_t> dictionary_;
};

std::vector<std::unique_ptr<Strip>> PlanStrips(const ImageBuffer& image, const PngEncoding& e) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) *
                                   static_cast<std::size_t>(image.channels) *
                                   static_cast<std::size_t>(e.bitsPerChannel / 8) +
                               1;
  const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, kStripBytes / rowBytes));
  std::vector<std::unique_ptr<Strip>> strips;
  for (int y = 0; y < image.height; y += rowsPerStrip) {
    auto strip = std::make_unique<Strip>();
    strip->firstRow = y;
    strip->endRow = std::min(image.height, y + rowsPerStrip);
    strips.push_back(std::move(strip));
  }
  return strips;
}

std::vector<std::uint8_t> Header(const ImageBuffer& image, const PngEncoding& encoding) {
  const int bits = encoding.bitsPerChannel;
  std::array<std::uint8_t, 13> ihdr{};
  PutBigEndian(ihdr.data(), static_cast<std::uint32_t>(image.width));
  PutBigEndian(ihdr.data() + 4, static_cast<std::uint32_t>(image.height));
  ihdr[8] = static_cast<std::uint8_t>(bits);
  ihdr[9] = image.channels == 4 ? 6 : 2;  // RGBA or RGB; deflate, filter set 0, no interlace
  const std::vector<PngChunkData> extras =
      PngMetadataChunks(encoding.records ? *encoding.records : std::vector<ImageRecord>());
  // A large scene's record is tens of MB: the header grows once, not by doubling.
  std::size_t size = 8 + 12 + ihdr.size();
  for (const PngChunkData& extra : extras) {
    size += 12 + extra.data.size();
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  AppendChunk(bytes, "IHDR", ihdr.data(), ihdr.size());
  for (const PngChunkData& extra : extras) {
    AppendChunk(bytes, extra.type, extra.data.data(), extra.data.size());
  }
  return bytes;
}

}  // namespace

PngFilter DefaultPngFilter(int bitsPerChannel) {
  return bitsPerChannel == 16 ? PngFilter::Sub : PngFilter::None;
}

std::string EncodePng(const ImageBuffer& image, const PngEncoding& encoding,
                      const PngByteWriter& write) {
  std::vector<std::unique_ptr<Strip>> strips;
  try {
    strips = PlanStrips(image, encoding);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  const int count = static_cast<int>(strips.size());
  std::atomic<int> nextStrip{0};
  std::atomic<bool> stop{false};
  std::atomic<const char*> firstFailure{nullptr};
  const int faulty = FaultyStrip();
  // Every strip taken is marked done, even one taken just before another
  // failed: the writer waits for the strips in order.
  const auto work = [&] {
    std::optional<StripEncoder> encoder;
    for (int s = nextStrip.fetch_add(1); s < count; s = nextStrip.fetch_add(1)) {
      Strip& strip = *strips[static_cast<std::size_t>(s)];
      if (s + 1 == faulty) {
        platform::WaitForStop(stop);
      }
      if (stop.load()) {
        strip.failure = kStopped;
      } else {
        try {
          if (!encoder) {
            encoder.emplace(image, encoding);
          }
          strip.failure =
              s == faulty ? "out of memory" : encoder->encode(strip, s == 0, s + 1 == count);
        } catch (const std::bad_alloc&) {
          strip.failure = "out of memory";
        }
        if (strip.failure != nullptr) {
          const char* none = nullptr;
          firstFailure.compare_exchange_strong(none, strip.failure);
          stop.store(true);
        }
      }
      strip.done.store(true, std::memory_order_release);
      strip.done.notify_one();
    }
  };

  std::vector<std::uint8_t> header;
  try {
    header = Header(image, encoding);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  std::string failure = write(header.data(), header.size());
  const int threads = std::min(std::max(encoding.threads, 1), count);
  std::vector<std::thread> workers;
  if (failure.empty() && threads > 1) {
    // The workers there are take every strip.
    platform::StartThreads(workers, threads, [&](int) { work(); });
  }
  if (failure.empty() && workers.empty()) {
    work();
  }
  uLong adler = adler32(0L, Z_NULL, 0);
  for (int s = 0; s < count && failure.empty(); ++s) {
    Strip& strip = *strips[static_cast<std::size_t>(s)];
    strip.done.wait(false, std::memory_order_acquire);
    if (strip.failure != nullptr) {
      const char* first = firstFailure.load();
      failure = strip.failure == kStopped && first != nullptr ? first : strip.failure;
      break;
    }
    failure = write(strip.chunk.data(), strip.chunk.size());
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes));
    std::vector<std::uint8_t>().swap(strip.chunk);
    if (encoding.progress != nullptr && *encoding.progress) {
      (*encoding.progress)(static_cast<double>(s + 1) / count);
    }
  }
  stop.store(true);
  for (std::thread& worker : workers) {
    worker.join();
  }
  if (failure.empty()) {
    std::array<std::uint8_t, 4> check{};
    PutBigEndian(check.data(), static_cast<std::uint32_t>(adler));
    std::vector<std::uint8_t> tail = Chunk("IDAT", check.data(), check.size());
    const std::vector<std::uint8_t> end = Chunk("IEND", nullptr, 0);
    tail.insert(tail.end(), end.begin(), end.end());
    failure = write(tail.data(), tail.size());
  }
  return failure;
}

}  // namespace vh::img::detail
