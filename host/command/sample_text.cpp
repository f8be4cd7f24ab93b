/*
 * Formats points and colours straight into the caller's buffer, with no terminating zero. Each
 * helper writes at `out` and returns the position after its last byte, which the next call takes
 * over. None of them checks for room, so MostSampleTextBytes must be kept in step with whatever
 * WriteSampleText writes.
 */
#include "command/sample_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace vh::command {
namespace {

// The longest shortest text of a double, "-2.2250738585072014e-308".
constexpr std::size_t kMostNumberBytes = 24;
constexpr std::string_view kFirstItem = "\n  {\"point\": [";
constexpr std::string_view kNextItem = ",\n  {\"point\": [";
constexpr std::string_view kColourKey = "], \"colour\": [";
constexpr std::string_view kItemEnd = "]}";
constexpr std::string_view kComma = ", ";

char* Put(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// The error code of to_chars is not looked at, because kMostNumberBytes has room for the longest
// double.
char* Number(char* out, double value) {
  return std::to_chars(out, out + kMostNumberBytes, value).ptr;
}

char* JsonNumber(char* out, double value) {
  if (std::isfinite(value)) {
    return Number(out, value);
  }
  // NaN is tested first: it compares false with 0.0 and would otherwise come out as "inf".
  return Put(out, std::isnan(value) ? "\"nan\"" : value < 0.0 ? "\"-inf\"" : "\"inf\"");
}

char* JsonTriple(char* out, double a, double b, double c) {
  out = JsonNumber(out, a);
  out = Put(out, kComma);
  out = JsonNumber(out, b);
  out = Put(out, kComma);
  return JsonNumber(out, c);
}

}  // namespace

std::size_t MostSampleTextBytes(SampleTextForm form) {
  switch (form) {
    case SampleTextForm::kColours:
      // Three numbers, each with one separator or line end after it: 3 * 25 = 75 bytes.
      return 3 * (kMostNumberBytes + 1);
    case SampleTextForm::kEcho:
      return 6 * (kMostNumberBytes + 1);
    case SampleTextForm::kJson:
      break;
  }
  // kNextItem is one comma longer than kFirstItem and so covers both: 15 + 14 + 2 + 2 * (72 + 4) =
  // 183 bytes.
  return kNextItem.size() + kColourKey.size() + kItemEnd.size() +
         2 * (3 * kMostNumberBytes + 2 * kComma.size());
}

char* WriteSampleText(SampleTextForm form, const vh::cli::UvPoint* points, const VhVector* colours,
                      std::size_t first, std::size_t last, char* out) {
  for (std::size_t i = first; i < last; ++i) {
    const vh::cli::UvPoint& p = points[i];
    const VhVector& c = colours[i];
    if (form == SampleTextForm::kJson) {
      // Tests for point 0 of the whole list, not for `first`: ranges [0, 100) and [100, 200)
      // written apart join into one valid list, the second starting with its comma.
      out = Put(out, i == 0 ? kFirstItem : kNextItem);
      out = JsonTriple(out, p.u, p.v, p.w);
      out = Put(out, kColourKey);
      out = JsonTriple(out, c.x, c.y, c.z);
      out = Put(out, kItemEnd);
      continue;
    }
    if (form == SampleTextForm::kEcho) {
      out = Number(out, p.u);
      *out++ = ',';
      out = Number(out, p.v);
      *out++ = ',';
      out = Number(out, p.w);
      *out++ = ' ';
    }
    out = Number(out, c.x);
    *out++ = ' ';
    out = Number(out, c.y);
    *out++ = ' ';
    out = Number(out, c.z);
    *out++ = '\n';
  }
  return out;
}

}  // namespace vh::command
