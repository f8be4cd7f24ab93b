#include "command/point_list.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <optional>

#include "command/command_error.h"

namespace vh::command {
namespace {

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A plain decimal, which from_chars reads exactly as the command line's
// reading does; any other form (a '+', inf, nan, out of range) is left to it.
bool PlainDecimal(std::string_view text, double& value) {
  const std::size_t lead = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() <= lead || !((text[lead] >= '0' && text[lead] <= '9') || text[lead] == '.')) {
    return false;
  }
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && stop == end;
}

// Most lines of a long list are plain; they are read without a copy.
std::optional<vh::cli::UvPoint> PlainPoint(std::string_view text) {
  double c[3] = {0.0, 0.0, 0.0};
  int count = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    if (count == 3 || !PlainDecimal(text.substr(0, comma), c[count])) {
      return std::nullopt;
    }
    ++count;
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  if (count < 2) {
    return std::nullopt;
  }
  return vh::cli::UvPoint{c[0], c[1], c[2]};
}

}  // namespace

PointListReader::PointListReader(std::string shownName, std::vector<vh::cli::UvPoint>& points)
    : shownName_(std::move(shownName)), points_(points) {}

void PointListReader::feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    const std::string_view part = piece.substr(0, end);
    if (end == std::string_view::npos) {
      if (partial_.size() + part.size() > kMostPointLineBytes) {
        ++lineNumber_;
        throw InputError(shownName_ + ", line " + std::to_string(lineNumber_) + ": longer than " +
                         std::to_string(kMostPointLineBytes) + " bytes");
      }
      partial_.append(part);
      return;
    }
    if (partial_.empty()) {
      line(part);
    } else {
      partial_.append(part);
      line(partial_);
      partial_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

void PointListReader::finish() {
  if (!partial_.empty()) {
    line(partial_);
    partial_.clear();
  }
  if (badLines_ > 0) {
    std::string more;
    if (badLines_ > 1) {
      more = " (and " + std::to_string(badLines_ - 1) + " more bad line" +
             (badLines_ > 2 ? "s" : "") + ")";
    }
    throw InputError(shownName_ + ", line " + std::to_string(firstBadLine_) + ": " + firstError_ +
                     more);
  }
}

void PointListReader::line(std::string_view text) {
  ++lineNumber_;
  if (text.size() > kMostPointLineBytes) {
    throw InputError(shownName_ + ", line " + std::to_string(lineNumber_) + ": longer than " +
                     std::to_string(kMostPointLineBytes) + " bytes");
  }
  const std::string_view point = Trimmed(text.substr(0, text.find('#')));
  if (point.empty()) {
    return;
  }
  std::string error;
  std::optional<vh::cli::UvPoint> p = PlainPoint(point);
  if (!p) {
    p = vh::cli::ParseUvPoint(point, error);
  }
  if (!p) {
    if (badLines_++ == 0) {
      firstBadLine_ = lineNumber_;
      firstError_ = error;
    }
    return;
  }
  if (points_.size() == kMostPoints) {
    throw InputError(shownName_ + ", line " + std::to_string(lineNumber_) + ": more than " +
                     std::to_string(kMostPoints) + " points; sample them in parts");
  }
  points_.push_back(*p);
}

std::vector<vh::cli::UvPoint> ReadPointList(const std::string& name) {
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
  std::vector<vh::cli::UvPoint> points;
  PointListReader reader(shown, points);
  std::string buffer(1 << 16, '\0');
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in);
    reader.feed(std::string_view(buffer.data(), got));
    if (got < buffer.size()) {
      if (std::ferror(in)) {
        throw InputError("--points " + shown + ": cannot read: " + std::strerror(errno));
      }
      break;
    }
  }
  reader.finish();
  return points;
}

}  // namespace vh::command
