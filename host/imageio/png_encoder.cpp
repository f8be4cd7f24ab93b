#include "imageio/png_encoder.h"

#include <libdeflate.h>
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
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

// libdeflate's checksums: the same values as zlib's, several times faster.
std::uint32_t ChunkCrc(const std::uint8_t* typeAndData, std::size_t size) {
  return libdeflate_crc32(0, typeAndData, size);
}

// A whole chunk: length, type, data and CRC.
std::vector<std::uint8_t> Chunk(const char (&type)[5], const std::uint8_t* data, std::size_t size) {
  // The 12 extra bytes are the length, the type and the CRC, 4 each. With no data, as for IEND,
  // that is the whole chunk, and the copy is skipped because data may be null.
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

// Picks whichever of left, above and upper left lies nearest to a + b - c. For 100, 120 and 110
// the estimate is 110, so c wins at distance 0. Ties go to a, then b; a decoder repeats the same
// choice, so the order of the tests must not change.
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
  // bytesPerPixel_ is the distance back to the same byte of the left neighbour: 4 channels of 16
  // bits give 8. The later initialisers use the earlier members, so the members' declaration order
  // matters.
  RowFilter(const ImageBuffer& image, const PngEncoding& encoding)
      : image_(image),
        filter_(encoding.filter),
        bytesPerPixel_(static_cast<std::size_t>(image.channels * encoding.bitsPerChannel / 8)),
        rowBytes_(static_cast<std::size_t>(image.width) * bytesPerPixel_),
        previous_(rowBytes_),
        current_(rowBytes_) {}

  // One byte more than the pixels, for the filter type in front of each row.
  std::size_t filteredRowBytes() const { return rowBytes_ + 1; }

  // Rows must be asked for in order from `first` on.
  void start(int first) {
    // Up, Average and Paeth look at the row above, so it is fetched raw from the image when
    // starting in the middle. A strip thus gets the same filtered bytes as it would in one pass
    // from the top. Above row 0, PNG defines zeros.
    next_ = first;
    if (first > 0 && filter_ != PngFilter::None && filter_ != PngFilter::Sub) {
      Raw(first - 1, previous_.data());
    } else {
      std::fill(previous_.begin(), previous_.end(), std::uint8_t{0});
    }
  }

  // Writes the next row's filter byte and filtered bytes to `out`.
  void next(std::uint8_t* out) {
    out[0] = static_cast<std::uint8_t>(filter_);
    const std::uint8_t* f = nextFiltered(out + 1);
    if (f != out + 1) {
      std::memcpy(out + 1, f, rowBytes_);
    }
  }

  // The next row's filtered bytes (after its filter byte): written to `out`,
  // or, unfiltered, where they already are (8-bit samples are the image's).
  const std::uint8_t* nextFiltered(std::uint8_t* out) {
    const int y = next_++;
    if (filter_ == PngFilter::None) {
      if (const auto* bytes = std::get_if<SampleVector<std::uint8_t>>(&image_.samples)) {
        return bytes->data() + static_cast<std::size_t>(y) * rowBytes_;
      }
    }
    Raw(y, current_.data());
    const std::uint8_t* raw = current_.data();
    const std::uint8_t* up = previous_.data();
    const std::size_t bpp = bytesPerPixel_;
    std::uint8_t* f = out;
    switch (filter_) {
      case PngFilter::None:
        f = current_.data();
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
    return filter_ == PngFilter::None ? previous_.data() : out;
  }

 private:
  // The image must hold 8- or 16-bit integers that match the encoding's depth, as rowBytes_ was
  // computed from that; std::get throws for the other types. 16-bit samples are split high byte
  // first, whatever the machine's byte order.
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

// A chunk's bytes: only what deflate writes is ever touched, so a strip
// reserved at its worst case takes memory by what it compresses to.
using ChunkBytes = SampleVector<std::uint8_t>;

// A deflate stream and the rows it filters: one for each strip being
// deflated, handed on to the next strip when it is done (a reset stream
// deflates exactly as a new one, without a new state to allocate and fault
// in). z_stream points at itself, so this never moves.
struct StripStream {
  StripStream(const ImageBuffer& image, const PngEncoding& encoding) : rows(image, encoding) {}
  ~StripStream() {
    if (open) {
      deflateEnd(&z);
    }
  }
  StripStream(const StripStream&) = delete;
  StripStream& operator=(const StripStream&) = delete;

  z_stream z{};
  bool open = false;
  RowFilter rows;
  std::vector<std::uint8_t> scratch;  // a filtered row, or the dictionary
  int next = 0;                       // the strip's next row to deflate
};

// A strip waits (not begun, or between two pieces), is taken by one thread,
// which then owns its stream and chunk, or is done.
enum class StripState { Waiting, Taken, Done };

struct Strip {
  int firstRow = 0;
  int endRow = 0;
  int primeRow = 0;                        // the first of the rows it is primed with
  StripState state = StripState::Waiting;  // under StripWork's lock
  StripStream* stream = nullptr;           // from the first piece to the last
  ChunkBytes chunk;                        // a whole IDAT chunk once done
  std::size_t used = 0;                    // bytes of chunk written
  uLong adler = 1;                         // of the strip's filtered bytes
  std::size_t filteredBytes = 0;
  const char* failure = nullptr;
  std::atomic<bool> done{false};  // what the writer waits on
};

// The FLEVEL bits zlib would write for the level, with the check bits.
std::uint8_t ZlibFlags(int level) {
  const unsigned flevel = level < 2 ? 0u : level < 6 ? 1u : level == 6 ? 2u : 3u;
  unsigned flags = flevel << 6;
  flags += 31u - ((0x78u * 256u + flags) % 31u);
  return static_cast<std::uint8_t>(flags);
}

// Deflates what the stream holds with `flush`, growing `out` as needed.
bool Pump(z_stream& z, ChunkBytes& out, std::size_t& used, int flush) {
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

// Gives the stream the filtered rows from primeRow to firstRow as the
// dictionary, so the strip compresses as it would in the middle of one
// stream.
bool Prime(StripStream& stream, const Strip& strip) {
  const std::size_t rowBytes = stream.rows.filteredRowBytes();
  const int back = strip.firstRow - strip.primeRow;
  stream.scratch.resize(static_cast<std::size_t>(back) * rowBytes);
  stream.rows.start(strip.primeRow);
  for (int k = 0; k < back; ++k) {
    stream.rows.next(stream.scratch.data() + static_cast<std::size_t>(k) * rowBytes);
  }
  const std::size_t size = std::min(stream.scratch.size(), kWindow);
  return deflateSetDictionary(&stream.z, stream.scratch.data() + stream.scratch.size() - size,
                              static_cast<uInt>(size)) == Z_OK;
}

// Starts the strip on the stream; nullptr or what failed.
const char* Begin(Strip& strip, StripStream& stream, const PngEncoding& encoding, bool first) {
  strip.stream = &stream;
  if (stream.open) {
    if (deflateReset(&stream.z) != Z_OK) {
      return "out of memory";
    }
  } else {
    const int strategy = encoding.filter == PngFilter::None ? Z_DEFAULT_STRATEGY : Z_FILTERED;
    stream.open = deflateInit2(&stream.z, encoding.level, Z_DEFLATED, -15, 8, strategy) == Z_OK;
    if (!stream.open) {
      return "out of memory";
    }
  }
  if (!first && !Prime(stream, strip)) {
    return "out of memory";
  }
  const std::size_t rowBytes = stream.rows.filteredRowBytes();
  stream.scratch.resize(rowBytes);
  strip.filteredBytes = rowBytes * static_cast<std::size_t>(strip.endRow - strip.firstRow);
  strip.chunk.resize(8 + (first ? 2 : 0) +
                     deflateBound(&stream.z, static_cast<uLong>(strip.filteredBytes)) + 16);
  std::memcpy(strip.chunk.data() + 4, "IDAT", 4);
  strip.used = 8;
  if (first) {
    strip.chunk[strip.used++] = 0x78;  // deflate with a 32 KiB window
    strip.chunk[strip.used++] = ZlibFlags(encoding.level);
  }
  strip.adler = 1;  // of nothing
  stream.rows.start(strip.firstRow);
  stream.next = strip.firstRow;
  return nullptr;
}

// Deflates up to `rows` more rows of a begun strip, and frames its chunk
// after the last; nullptr or what failed. Each row goes in as its filter
// byte and its bytes, from wherever they are: deflate's output does not
// depend on how its input is handed over.
const char* Continue(Strip& strip, int rows, const PngEncoding& encoding, bool last) {
  StripStream& stream = *strip.stream;
  z_stream& z = stream.z;
  const std::size_t rowBytes = stream.rows.filteredRowBytes();
  const std::uint8_t filterByte = static_cast<std::uint8_t>(encoding.filter);
  const int stop = std::min(strip.endRow, stream.next + std::max(rows, 1));
  for (; stream.next < stop; ++stream.next) {
    const std::uint8_t* row = stream.rows.nextFiltered(stream.scratch.data());
    strip.adler = libdeflate_adler32(
        libdeflate_adler32(static_cast<std::uint32_t>(strip.adler), &filterByte, 1), row,
        rowBytes - 1);
    z.next_in = &filterByte;
    z.avail_in = 1;
    if (!Pump(z, strip.chunk, strip.used, Z_NO_FLUSH)) {
      return "out of memory";
    }
    z.next_in = row;
    z.avail_in = static_cast<uInt>(rowBytes - 1);
    const bool end = stream.next + 1 == strip.endRow;
    if (!Pump(z, strip.chunk, strip.used, end ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH)) {
      return "out of memory";
    }
  }
  if (stream.next == strip.endRow) {
    const std::size_t dataBytes = strip.used - 8;
    strip.chunk.resize(strip.used + 4);
    PutBigEndian(strip.chunk.data(), static_cast<std::uint32_t>(dataBytes));
    PutBigEndian(strip.chunk.data() + strip.used, ChunkCrc(strip.chunk.data() + 4, dataBytes + 4));
  }
  return nullptr;
}

// The strips of an image and the threads' way through them. A strip's cost
// follows how its rows compress, which differs four times over across a
// contact sheet: taken whole and in order, the last few strips left most
// threads idle. So a thread deflates a piece of a strip at a time, begins a
// new strip while fewer than openAtMost_ are begun, and else takes the
// waiting ones round in turn: the costly strips share the threads with the
// cheap ones and all end at about the same time. A strip's pieces are its
// rows in order, so the bytes do not depend on which thread deflated which.
class StripWork {
 public:
  StripWork(const ImageBuffer& image, const PngEncoding& encoding, int threads)
      : image_(image), encoding_(encoding) {
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) *
                                     static_cast<std::size_t>(image.channels) *
                                     static_cast<std::size_t>(encoding.bitsPerChannel / 8) +
                                 1;
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, kStripBytes / rowBytes));
    const int back = static_cast<int>((kWindow + rowBytes - 1) / rowBytes);
    pieceRows_ = static_cast<int>(std::max<std::size_t>(1, kPieceBytes / rowBytes));
    for (int y = 0; y < image.height; y += rowsPerStrip) {
      auto strip = std::make_unique<Strip>();
      strip->firstRow = y;
      strip->endRow = std::min(image.height, y + rowsPerStrip);
      strip->primeRow = y - std::min(y, back);
      strips_.push_back(std::move(strip));
    }
    openAtMost_ = std::max(1, kOpenPerThread * threads);
  }

  int count() const { return static_cast<int>(strips_.size()); }
  Strip& strip(int s) { return *strips_[static_cast<std::size_t>(s)]; }
  const char* firstFailure() const { return firstFailure_.load(); }
  void stop() { stop_.store(true); }

  // Takes strips a piece at a time until none is left waiting.
  void run() {
    for (int s = take(); s >= 0; s = take()) {
      runPiece(s);
    }
  }

 private:
  // Strips begun at once for each thread: enough to even out their costs,
  // few enough that their streams stay small.
  static constexpr int kOpenPerThread = 2;
  // A piece of a strip, a millisecond or two of deflate: the turns stay
  // fine, and a stream handed to another thread seldom.
  static constexpr std::size_t kPieceBytes = std::size_t{128} * 1024;

  // A new strip while fewer than openAtMost_ are begun, else a waiting
  // begun one, taken round in turn; -1 when none waits.
  int take() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (begun_ < count() && open_ < openAtMost_) {
      ++open_;
      strip(begun_).state = StripState::Taken;
      return begun_++;
    }
    while (firstOpen_ < begun_ && strip(firstOpen_).state == StripState::Done) {
      ++firstOpen_;
    }
    const int span = begun_ - firstOpen_;
    for (int i = 0; i < span; ++i) {
      const int s = firstOpen_ + (turn_ + i) % span;
      if (strip(s).state == StripState::Waiting) {
        turn_ = (turn_ + i + 1) % span;
        strip(s).state = StripState::Taken;
        return s;
      }
    }
    return -1;
  }

  void runPiece(int s) {
    Strip& strip = this->strip(s);
    const char* failure = nullptr;
    const bool begun = strip.stream != nullptr;
    if (!begun && s + 1 == faulty_) {
      platform::WaitForStop(stop_);
    }
    if (stop_.load()) {
      failure = kStopped;
    } else {
      try {
        if (!begun) {
          failure = s == faulty_ ? "out of memory" : Begin(strip, stream(), encoding_, s == 0);
        }
        if (failure == nullptr) {
          failure = Continue(strip, pieceRows_, encoding_, s + 1 == count());
        }
      } catch (const std::bad_alloc&) {
        failure = "out of memory";
      }
      if (failure != nullptr) {
        const char* none = nullptr;
        firstFailure_.compare_exchange_strong(none, failure);
        stop_.store(true);
      }
    }
    const bool ended =
        failure != nullptr || (strip.stream != nullptr && strip.stream->next == strip.endRow);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (ended) {
        --open_;
        if (strip.stream != nullptr) {
          free_.push_back(strip.stream);
          strip.stream = nullptr;
        }
      }
      strip.state = ended ? StripState::Done : StripState::Waiting;
    }
    if (ended) {
      // Every strip taken ends done, even one taken just before another
      // failed: the writer waits for the strips in order.
      strip.failure = failure;
      strip.done.store(true, std::memory_order_release);
      strip.done.notify_one();
    }
  }

  // A stream a done strip left, or a new one.
  StripStream& stream() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!free_.empty()) {
        StripStream* reused = free_.back();
        free_.pop_back();
        return *reused;
      }
    }
    auto made = std::make_unique<StripStream>(image_, encoding_);
    StripStream& fresh = *made;
    const std::lock_guard<std::mutex> lock(mutex_);
    streams_.push_back(std::move(made));
    return fresh;
  }

  const ImageBuffer& image_;
  const PngEncoding& encoding_;
  std::vector<std::unique_ptr<Strip>> strips_;
  int pieceRows_ = 1;
  int openAtMost_ = 1;
  const int faulty_ = FaultyStrip();
  std::atomic<bool> stop_{false};
  std::atomic<const char*> firstFailure_{nullptr};
  // Which strips are begun, open and whose turn it is; taken once a piece.
  std::mutex mutex_;
  int begun_ = 0;
  int open_ = 0;
  int firstOpen_ = 0;
  int turn_ = 0;
  std::vector<std::unique_ptr<StripStream>> streams_;
  std::vector<StripStream*> free_;
};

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

// The filter also decides the deflate strategy in StripEncoder: Sub goes with Z_FILTERED, None
// with the default one.
PngFilter DefaultPngFilter(int bitsPerChannel) {
  return bitsPerChannel == 16 ? PngFilter::Sub : PngFilter::None;
}

std::string EncodePng(const ImageBuffer& image, const PngEncoding& encoding,
                      const PngByteWriter& write) {
  const int threads = std::max(encoding.threads, 1);
  std::optional<StripWork> work;
  std::vector<std::uint8_t> header;
  try {
    work.emplace(image, encoding, threads);
    header = Header(image, encoding);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  }
  const int count = work->count();
  std::string failure = write(header.data(), header.size());
  std::vector<std::thread> workers;
  if (failure.empty() && std::min(threads, count) > 1) {
    // The workers there are take every strip.
    platform::StartThreads(workers, std::min(threads, count), [&work](int) { work->run(); });
  }
  if (failure.empty() && workers.empty()) {
    work->run();
  }
  uLong adler = adler32(0L, Z_NULL, 0);
  for (int s = 0; s < count && failure.empty(); ++s) {
    Strip& strip = work->strip(s);
    strip.done.wait(false, std::memory_order_acquire);
    if (strip.failure != nullptr) {
      const char* first = work->firstFailure();
      failure = strip.failure == kStopped && first != nullptr ? first : strip.failure;
      break;
    }
    failure = write(strip.chunk.data(), strip.chunk.size());
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.filteredBytes));
    ChunkBytes().swap(strip.chunk);
    if (encoding.progress != nullptr && *encoding.progress) {
      (*encoding.progress)(static_cast<double>(s + 1) / count);
    }
  }
  work->stop();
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
