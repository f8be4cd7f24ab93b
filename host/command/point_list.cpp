#include "command/point_list.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>

#include "command/command_error.h"

namespace vh::command {
namespace {

// A block's lines are read in stretches of about this many bytes, taken in
// turn by the pool's threads: far more work than handing one out, and little
// for the others to wait on when the system keeps a thread from its core.
constexpr std::size_t kStretchBytes = std::size_t{64} << 10;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Most lines of a long list are two or three plain decimals, perhaps with
// blanks around them and a comment after: read in one pass over the line,
// with from_chars, which reads the digits exactly as the command line's
// reading does. Anything else (a '+', inf, nan, a blank beside a comma, out
// of range) is left to that reading, which also words the error.
bool PlainPoint(const char* p, const char* end, vh::cli::UvPoint& point) {
  while (p != end && (*p == ' ' || *p == '\t')) {
    ++p;
  }
  double c[3] = {0.0, 0.0, 0.0};
  int count = 0;
  for (;;) {
    const char* first = p != end && *p == '-' ? p + 1 : p;
    if (first == end || !((*first >= '0' && *first <= '9') || *first == '.')) {
      return false;
    }
    const auto [stop, ec] = std::from_chars(p, end, c[count]);
    if (ec != std::errc()) {
      return false;
    }
    ++count;
    p = stop;
    if (count == 3 || p == end || *p != ',') {
      break;
    }
    ++p;
  }
  while (p != end && IsBlank(*p)) {
    ++p;
  }
  if (count < 2 || (p != end && *p != '#')) {
    return false;
  }
  point = vh::cli::UvPoint{c[0], c[1], c[2]};
  return true;
}

// What a stretch of whole lines holds, line numbers counted from its start.
struct Stretch {
  enum class Stop { kNone, kLongLine, kTooMany };
  std::vector<vh::cli::UvPoint> points;
  std::size_t lines = 0;
  std::size_t badLines = 0;
  std::size_t firstBadLine = 0;
  std::string firstError;
  Stop stop = Stop::kNone;  // the reading ended at line `lines`
};

// Reads the lines of [p, end) into the stretch, `room` points at most.
void ReadStretch(const char* p, const char* const end, std::size_t room, Stretch& s) {
  s.points.clear();
  s.lines = 0;
  s.badLines = 0;
  s.firstBadLine = 0;
  s.firstError.clear();
  s.stop = Stretch::Stop::kNone;
  while (p != end) {
    const auto* const lineBreak = static_cast<const char*>(std::memchr(p, '\n', end - p));
    const char* const lineEnd = lineBreak != nullptr ? lineBreak : end;
    ++s.lines;
    if (static_cast<std::size_t>(lineEnd - p) > kMostPointLineBytes) {
      s.stop = Stretch::Stop::kLongLine;
      return;
    }
    vh::cli::UvPoint point;
    bool found = PlainPoint(p, lineEnd, point);
    if (!found) {
      const std::string_view text(p, static_cast<std::size_t>(lineEnd - p));
      const std::string_view written = Trimmed(text.substr(0, text.find('#')));
      std::string error;
      const std::optional<vh::cli::UvPoint> parsed =
          written.empty() ? std::nullopt : vh::cli::ParseUvPoint(written, error);
      if (parsed) {
        point = *parsed;
        found = true;
      } else if (!written.empty() && s.badLines++ == 0) {
        s.firstBadLine = s.lines;
        s.firstError = error;
      }
    }
    if (found) {
      if (s.points.size() == room) {
        s.stop = Stretch::Stop::kTooMany;
        return;
      }
      s.points.push_back(point);
    }
    p = lineBreak != nullptr ? lineBreak + 1 : end;
  }
}

// Reads a text block after block, the stretches of each block on several
// threads at once, and puts their points and verdicts together in order.
class BlockReader {
 public:
  BlockReader(std::string shownName, std::vector<vh::cli::UvPoint>& points,
              platform::WorkerPool* pool)
      : shownName_(std::move(shownName)), points_(points), pool_(pool), stretches_(1) {}

  // Reads the whole lines at the front of [text, text + size) and answers
  // the bytes they take; `last`: the text ends there, its last line with or
  // without a line break.
  std::size_t read(const char* text, std::size_t size, bool last) {
    std::size_t whole = size;
    if (!last) {
      const std::size_t lineBreak = std::string_view(text, size).rfind('\n');
      if (lineBreak == std::string_view::npos) {
        if (size > kMostPointLineBytes) {
          tooLong(lines_ + 1);
        }
        return 0;
      }
      whole = lineBreak + 1;
    }
    readLines(text, text + whole);
    return whole;
  }

  void finish() const {
    if (badLines_ == 0) {
      return;
    }
    std::string more;
    if (badLines_ > 1) {
      more = " (and " + std::to_string(badLines_ - 1) + " more bad line" +
             (badLines_ > 2 ? "s" : "") + ")";
    }
    throw InputError(shownName_ + ", line " + std::to_string(firstBadLine_) + ": " + firstError_ +
                     more);
  }

 private:
  [[noreturn]] void tooLong(std::size_t line) const {
    throw InputError(shownName_ + ", line " + std::to_string(line) + ": longer than " +
                     std::to_string(kMostPointLineBytes) + " bytes");
  }

  void readLines(const char* begin, const char* end) {
    const auto size = static_cast<std::size_t>(end - begin);
    // A point's line takes four bytes at least ("0,0" and its line break);
    // a block that could go past the limit is read on one thread, which
    // knows how many points it may add.
    const std::size_t room = kMostPoints - listed_;
    const bool mayReachLimit = size / 4 + 1 > room;
    const std::size_t parts =
        mayReachLimit || pool_ == nullptr ? 1 : std::max<std::size_t>(size / kStretchBytes, 1);
    if (stretches_.size() < parts) {
      stretches_.resize(parts);
    }
    std::vector<const char*> cuts(parts + 1, end);
    cuts[0] = begin;
    for (std::size_t k = 1; k < parts; ++k) {
      const char* from = std::max(cuts[k - 1], begin + size / parts * k);
      const auto* lineBreak = static_cast<const char*>(std::memchr(from, '\n', end - from));
      cuts[k] = lineBreak != nullptr ? lineBreak + 1 : end;
    }
    std::vector<std::exception_ptr> failures(parts);
    const auto work = [&](int k) {
      const auto part = static_cast<std::size_t>(k);
      try {
        ReadStretch(cuts[part], cuts[part + 1], room, stretches_[part]);
      } catch (...) {
        failures[part] = std::current_exception();  // a stretch out of memory
      }
    };
    if (parts > 1) {
      pool_->run(static_cast<int>(parts), work);
    } else {
      work(0);
    }
    std::size_t found = 0;
    for (std::size_t k = 0; k < parts; ++k) {
      if (failures[k]) {
        std::rethrow_exception(failures[k]);
      }
      found += stretches_[k].points.size();
    }
    // Grown as a vector grows, in one step for the block.
    if (points_.capacity() - points_.size() < found) {
      points_.reserve(std::max(points_.size() + found, 2 * points_.capacity()));
    }
    for (std::size_t k = 0; k < parts; ++k) {
      take(stretches_[k]);
    }
  }

  void take(const Stretch& s) {
    if (s.badLines > 0 && badLines_ == 0) {
      firstBadLine_ = lines_ + s.firstBadLine;
      firstError_ = s.firstError;
    }
    badLines_ += s.badLines;
    points_.insert(points_.end(), s.points.begin(), s.points.end());
    listed_ += s.points.size();
    lines_ += s.lines;
    if (s.stop == Stretch::Stop::kLongLine) {
      tooLong(lines_);
    }
    if (s.stop == Stretch::Stop::kTooMany) {
      throw InputError(shownName_ + ", line " + std::to_string(lines_) + ": more than " +
                       std::to_string(kMostPoints) + " points; sample them in parts");
    }
  }

  std::string shownName_;
  std::vector<vh::cli::UvPoint>& points_;
  platform::WorkerPool* pool_;
  std::vector<Stretch> stretches_;  // kept from block to block, with their room
  std::size_t listed_ = 0;          // points of this text (points_ may hold others first)
  std::size_t lines_ = 0;
  std::size_t badLines_ = 0;
  std::size_t firstBadLine_ = 0;
  std::string firstError_;
};

// A block always holds a line of the longest length and more.
std::size_t BlockBytes(const PointReading& reading) {
  return std::max(reading.blockBytes, kMostPointLineBytes + 1);
}

}  // namespace

void ReadPointText(std::string_view text, const std::string& shownName,
                   std::vector<vh::cli::UvPoint>& points, const PointReading& reading) {
  BlockReader reader(shownName, points, reading.pool);
  const std::size_t blockBytes = BlockBytes(reading);
  while (!text.empty()) {
    const std::size_t size = std::min(text.size(), blockBytes);
    text.remove_prefix(reader.read(text.data(), size, size == text.size()));
  }
  reader.finish();
}

void ReadPointList(const std::string& name, std::vector<vh::cli::UvPoint>& points,
                   const PointReading& reading) {
  const bool standardInput = name == "-";
  const std::string shown = standardInput ? std::string("standard input") : "'" + name + "'";
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> opened;
  std::FILE* in = stdin;
  if (!standardInput) {
    opened.reset(std::fopen(name.c_str(), "rb"));
    if (!opened) {
      throw InputError("--points " + shown + ": " + std::strerror(errno));
    }
    in = opened.get();
  }
  BlockReader reader(shown, points, reading.pool);
  // A bounded part of the text is held however long the list: a block, read
  // in one call, and the cut line at its end carried into the next.
  const std::size_t blockBytes = BlockBytes(reading);
  const std::unique_ptr<char[]> block(new char[blockBytes]);
  std::size_t kept = 0;
  for (;;) {
    const std::size_t got = std::fread(block.get() + kept, 1, blockBytes - kept, in);
    const bool last = got < blockBytes - kept;
    if (last && std::ferror(in)) {
      throw InputError("--points " + shown + ": cannot read: " + std::strerror(errno));
    }
    const std::size_t size = kept + got;
    const std::size_t taken = reader.read(block.get(), size, last);
    if (last) {
      break;
    }
    kept = size - taken;
    std::memmove(block.get(), block.get() + taken, kept);
  }
  reader.finish();
}

}  // namespace vh::command
