// Writing a rendered image, on the threads a render uses: the command's
// writers against the libraries' own at their defaults (libpng writing the
// same rows; OpenEXR's OutputFile over the same floats with the same
// compression and threads), and the PNG filters and levels and the OpenEXR
// compressions the defaults were chosen from. The image is the default
// scene's render at 3840 x 2160, held as the command holds it; every case
// writes a real file into one temporary folder.
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfThreading.h>
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "command/commands.h"
#include "command/image_output.h"
#include "command/render_job_setup.h"
#include "goal_reporter.h"
#include "imageio/exr_compression.h"
#include "imageio/image_io.h"
#include "imageio/png_encoder.h"

namespace {

namespace fs = std::filesystem;
using vh::img::ExrCompression;
using vh::img::ImageBuffer;
using vh::img::SampleType;
using vh::img::detail::PngFilter;

constexpr int kWidth = 3840;
constexpr int kHeight = 2160;

// A positive number in VAPORA_BENCH_THREADS wins. Unset, zero, negative or non-numeric text gives
// 8, since atoi turns text without a leading number into 0.
int Threads() {
  const char* text = std::getenv("VAPORA_BENCH_THREADS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 8;
}

// Created on the first call and the same path from then on. The process id in the name keeps two
// runs at the same time from writing over each other's files; main removes the folder at the end.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("vapora-bench-output-" + std::to_string(getpid()));
    fs::create_directories(f);
    return f;
  }();
  return folder;
}

// The default scene rendered once into each sample type a file stores.
const ImageBuffer& Rendered(SampleType type) {
  // The library may call a case several times to settle its iteration count, so the render is kept
  // for the whole program. References into a std::map survive later insertions, so an image handed
  // out earlier stays valid when another sample type is added.
  static std::map<SampleType, ImageBuffer> images;
  auto found = images.find(type);
  if (found == images.end()) {
    vh::command::GlobalOptions global;
    global.plugin = VAPORA_BENCH_PLUGIN_DIR;
    auto session = vh::command::OpenSession(global);
    vh::render::RenderJob job = vh::command::MaterialChannelJob(*session, {}, 0);
    job.width = kWidth;
    job.height = kHeight;
    job.threads = Threads();
    // The buffer must match the job's size and channel count, so it is made after the job is
    // filled in: four channels when the job has alpha, otherwise three.
    ImageBuffer image = ImageBuffer::Unset(type, kWidth, kHeight, job.hasAlpha ? 4 : 3);
    vh::command::ImageSink sink(image);
    vh::render::Render(*session->host().tables().shader, job, sink);
    found = images.emplace(type, std::move(image)).first;
  }
  return found->second;
}

// Call this after the timed loop: it records the size of the file the last iteration left, in
// units of 1e6 bytes, and then deletes it.
void Written(benchmark::State& state, const fs::path& path) {
  std::error_code error;
  state.counters["MB"] = static_cast<double>(fs::file_size(path, error)) / 1e6;
  fs::remove(path, error);
}

void CommandWriter(benchmark::State& state, const char* name, vh::img::WriteOptions options) {
  // The file name's extension picks the sample type: floats for .exr, otherwise 16-bit or 8-bit
  // integers to match the PNG depth. Fetching the image before the loop keeps a first render out
  // of the timing.
  const bool exr = fs::path(name).extension() == ".exr";
  const ImageBuffer& image =
      Rendered(exr ? SampleType::Float
                   : (options.pngBitsPerChannel == 16 ? SampleType::UInt16 : SampleType::UInt8));
  options.threads = Threads();
  const fs::path path = Folder() / name;
  for (auto _ : state) {
    // WriteImage reports success as an empty string; any other text becomes the benchmark's error
    // and ends the case.
    const std::string failure = vh::img::WriteImage(path, image, options);
    if (!failure.empty()) {
      state.SkipWithError(failure.c_str());
      return;
    }
  }
  Written(state, path);
}

// libpng at its defaults: every filter tried on every row, zlib level 6.
void LibpngWriter(benchmark::State& state, int bits) {
  const ImageBuffer& image = Rendered(bits == 16 ? SampleType::UInt16 : SampleType::UInt8);
  const std::size_t rowSamples = static_cast<std::size_t>(kWidth) * image.channels;
  // Sized for the whole image: with three channels at 16 bits a row is 3840 * 3 * 2 = 23040 bytes.
  // The conversion below runs once, before the timed loop, so only libpng's work is measured.
  std::vector<png_byte> bytes(rowSamples * kHeight * static_cast<std::size_t>(bits / 8));
  if (bits == 16) {
    const auto& words = std::get<vh::img::SampleVector<std::uint16_t>>(image.samples);
    // PNG stores 16-bit samples with the high byte first, so 0x1234 becomes 0x12, 0x34 whatever
    // the machine's byte order.
    for (std::size_t k = 0; k < words.size(); ++k) {
      bytes[2 * k] = static_cast<png_byte>(words[k] >> 8);
      bytes[2 * k + 1] = static_cast<png_byte>(words[k]);
    }
  } else {
    const auto& octets = std::get<vh::img::SampleVector<std::uint8_t>>(image.samples);
    bytes.assign(octets.begin(), octets.end());
  }
  // libpng takes one pointer per row. These point into bytes, which must not be resized from here
  // on.
  std::vector<png_bytep> rows(kHeight);
  for (int y = 0; y < kHeight; ++y) {
    rows[static_cast<std::size_t>(y)] = bytes.data() + static_cast<std::size_t>(y) * rowSamples *
                                                           static_cast<std::size_t>(bits / 8);
  }
  const fs::path path = Folder() / "libpng.png";
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The null tests stand before setjmp because png_jmpbuf needs a valid png. A libpng error in
    // the calls below jumps back here with a nonzero value, and so into this branch; the jump
    // point is set anew for each file's write struct.
    if (file == nullptr || png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      return;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, bits,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing the file inside the loop counts the flush of its last buffered bytes in the time.
    std::fclose(file);
  }
  Written(state, path);
}

// OpenEXR alone: its OutputFile over the same floats, the same threads.
void OpenExrWriter(benchmark::State& state, ExrCompression compression) {
  const ImageBuffer& image = Rendered(SampleType::Float);
  const auto& floats = std::get<vh::img::SampleVector<float>>(image.samples);
  const fs::path path = Folder() / "openexr.exr";
  // Sets the size of the library's shared thread pool. The count given to OutputFile below only
  // says how much of that pool one file may use, so both are needed.
  Imf::setGlobalThreadCount(Threads());
  const char* names[] = {"R", "G", "B", "A"};
  for (auto _ : state) {
    Imf::Header header(kWidth, kHeight);
    header.compression() = vh::img::detail::OpenExrCompression(compression);
    Imf::FrameBuffer frame;
    // The samples are interleaved, so each channel starts c floats in and steps over whole pixels:
    // with four channels 16 bytes to the next pixel and 61440 to the next row.
    const std::size_t xStride = sizeof(float) * static_cast<std::size_t>(image.channels);
    // An image of three channels stops before A. The header needs its channels before OutputFile
    // is built from it, and the frame buffer must be set before writePixels.
    for (int c = 0; c < image.channels; ++c) {
      header.channels().insert(names[c], Imf::Channel(Imf::FLOAT));
      frame.insert(names[c],
                   Imf::Slice(Imf::FLOAT, (char*)(floats.data() + c), xStride, xStride * kWidth));
    }
    Imf::OutputFile file(path.c_str(), header, Threads());
    file.setFrameBuffer(frame);
    // Writes all rows in one call. The file is closed by its destructor at the end of the
    // iteration, still within the measured time.
    file.writePixels(kHeight);
  }
  Written(state, path);
}

// The PNG encoder alone into memory, for the choice of filter and level.
void PngEncoding(benchmark::State& state, int bits, PngFilter filter, int level) {
  const ImageBuffer& image = Rendered(bits == 16 ? SampleType::UInt16 : SampleType::UInt8);
  vh::img::detail::PngEncoding encoding;
  encoding.bitsPerChannel = bits;
  encoding.filter = filter;
  encoding.level = level;
  encoding.threads = Threads();
  std::size_t size = 0;
  for (auto _ : state) {
    // Starting again from zero keeps the MB figure at the size of one encoded image, however many
    // iterations run. The callback only counts the bytes it is given, so no disk time enters.
    size = 0;
    vh::img::detail::EncodePng(image, encoding, [&size](const std::uint8_t*, std::size_t n) {
      size += n;
      return std::string();
    });
  }
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}

// Leaves the other options at their defaults, so the Write/png cases measure what the defaults
// cost.
vh::img::WriteOptions Png(int bits) {
  vh::img::WriteOptions options;
  options.pngBitsPerChannel = bits;
  return options;
}

vh::img::WriteOptions Exr(ExrCompression compression) {
  vh::img::WriteOptions options;
  options.exrCompression = compression;
  return options;
}

void Register() {
  auto add = [](const std::string& name, auto&&... args) {
    // Wall time decides how long a case runs, and the CPU time covers all threads of the process,
    // not just the calling one. Both settings add suffixes to the printed name, which the goal
    // table leaves out, so goals say plain Write/png8.
    benchmark::RegisterBenchmark(name.c_str(), args...)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime();
  };
  for (const int bits : {8, 16}) {
    const std::string b = std::to_string(bits);
    add("Write/png" + b, CommandWriter, "bench.png", Png(bits));
    add("Write/png" + b + "/libpng", LibpngWriter, bits);
  }
  for (const ExrCompression c : {ExrCompression::Piz, ExrCompression::Zip, ExrCompression::Zips,
                                 ExrCompression::None, ExrCompression::Dwaa}) {
    // The compression's name becomes part of the case name, as in Write/exr/piz and
    // Write/exr/piz/openexr. The goals in main repeat these names as text, and a name that no
    // longer matches shows as not run.
    const std::string n(vh::img::ExrCompressionName(c));
    add("Write/exr/" + n, CommandWriter, "bench.exr", Exr(c));
    add("Write/exr/" + n + "/openexr", OpenExrWriter, c);
  }
  const std::pair<const char*, PngFilter> filters[] = {{"none", PngFilter::None},
                                                       {"sub", PngFilter::Sub},
                                                       {"up", PngFilter::Up},
                                                       {"average", PngFilter::Average},
                                                       {"paeth", PngFilter::Paeth}};
  // One setting varies at a time: the filters are compared at level 6, then levels 0 to 9 with the
  // default filter for that bit depth. That makes 15 cases per depth.
  for (const int bits : {8, 16}) {
    const std::string b = std::to_string(bits);
    for (const auto& [name, filter] : filters) {
      add("PngFilter/" + b + "/" + name, PngEncoding, bits, filter, 6);
    }
    for (int level = 0; level <= 9; ++level) {
      add("PngLevel/" + b + "/" + std::to_string(level), PngEncoding, bits,
          vh::img::detail::DefaultPngFilter(bits), level);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  // The last value of each goal selects wall-clock time, since the writers spread their work over
  // threads. A limit of 0.5 asks for at most half of libpng's time: 200 ms against 500 ms gives
  // 0.4 and is met.
  const int status =
      bench::RunWithGoals(argc, argv,
                          {
                              {"PNG 8-bit: the command's writer / libpng's", "Write/png8",
                               "Write/png8/libpng", 0.5, true},
                              {"PNG 16-bit: the command's writer / libpng's", "Write/png16",
                               "Write/png16/libpng", 0.5, true},
                              {"OpenEXR piz: the command's writer / OpenEXR's own", "Write/exr/piz",
                               "Write/exr/piz/openexr", 1.2, true},
                              {"OpenEXR zip: the command's writer / OpenEXR's own", "Write/exr/zip",
                               "Write/exr/zip/openexr", 1.2, true},
                              {"OpenEXR zips: the command's writer / OpenEXR's own",
                               "Write/exr/zips", "Write/exr/zips/openexr", 1.2, true},
                              {"OpenEXR none: the command's writer / OpenEXR's own",
                               "Write/exr/none", "Write/exr/none/openexr", 1.2, true},
                          });
  // Runs after every case is done, also when the arguments were refused. The error code overload
  // does not throw on a failed removal, so the status from the run is still returned.
  std::error_code error;
  fs::remove_all(Folder(), error);
  return status;
}
