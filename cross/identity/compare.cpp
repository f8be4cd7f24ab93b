/*
 * Judges one build's dump against the reference. Compare pairs cases by name and values by index,
 * gives each differing value one cause and keeps the largest difference; cases that cannot be
 * paired become problems. Comparison::explained then gives the verdict and Summary the one-line
 * report. Values stay as bit patterns throughout, so +0 against -0 counts as a difference although
 * it is 0 ulp.
 */
#include "identity/compare.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace vh::identity {

namespace {

constexpr std::uint64_t kSign = 0x8000000000000000u;

bool IsNan(std::uint64_t bits) {
  return std::isnan(DoubleOf(bits));
}

// The fallback is a bit pattern too; 0 is the pattern of 0.0.
std::uint64_t InputOf(const CaseValues& c, const std::string& label, std::uint64_t fallback) {
  for (const auto& [name, bits] : c.inputs) {
    if (name == label) {
      return bits;
    }
  }
  return fallback;
}

// "pixel (3, 7) channel 1" for a render, "point 12 component 2" otherwise.
std::string Where(const CaseValues& c, std::size_t index) {
  // The shape travels among the inputs as doubles. With width 64 and 3 channels, index 1360 is
  // item 453, channel 1, and so pixel (5, 7).
  const auto width = static_cast<std::size_t>(DoubleOf(InputOf(c, "shape.width", 0)));
  const auto channels = static_cast<std::size_t>(DoubleOf(InputOf(c, "shape.channels", 0)));
  // Without this return, a case that records no channel count would divide by zero below.
  if (channels == 0) {
    return c.name + " value " + std::to_string(index);
  }
  const std::size_t item = index / channels;
  const std::string component = std::to_string(index % channels);
  if (width == 0) {
    return c.name + " point " + std::to_string(item) + " component " + component;
  }
  return c.name + " pixel (" + std::to_string(item % width) + ", " + std::to_string(item / width) +
         ") channel " + component;
}

}  // namespace

const char* Describe(Cause cause) {
  switch (cause) {
    case Cause::Pow:
      return "pow in the grading";
    case Cause::SinCos:
      return "sin/cos in InitRender";
    case Cause::Inputs:
      return "the inputs were read differently";
    case Cause::OwnArithmetic:
      return "own arithmetic (not the maths library)";
  }
  return "?";
}

// With the sign bit cleared, the patterns of doubles sort like their magnitudes, so subtracting
// them counts the steps between: 1.0 and the next double up are 1 apart.
std::uint64_t UlpDistance(std::uint64_t a, std::uint64_t b) {
  if (IsNan(a) || IsNan(b)) {
    return a == b ? 0 : std::numeric_limits<std::uint64_t>::max();
  }
  const std::uint64_t magA = a & ~kSign;
  const std::uint64_t magB = b & ~kSign;
  if ((a & kSign) == (b & kSign)) {
    return magA > magB ? magA - magB : magB - magA;
  }
  // Each magnitude is its distance from zero. The smallest positive and smallest negative doubles
  // give 1 + 1 = 2, and +0 against -0 gives 0. Both terms are below 2^63, so the sum cannot
  // overflow.
  return magA + magB;  // across zero
}

// Differences put down to Pow or SinCos are allowed in any number. One problem, or one difference
// from the other two causes, makes this false.
bool Comparison::explained() const {
  const auto count = [this](Cause c) {
    const auto it = differingBy.find(c);
    return it == differingBy.end() ? std::size_t{0} : it->second;
  };
  return problems.empty() && count(Cause::Inputs) == 0 && count(Cause::OwnArithmetic) == 0;
}

Comparison Compare(const Dump& reference, const Dump& other) {
  Comparison result;
  result.build = other.build;
  std::set<std::string> seen;
  for (const CaseValues& ref : reference.cases) {
    const auto it = std::find_if(other.cases.begin(), other.cases.end(),
                                 [&](const CaseValues& c) { return c.name == ref.name; });
    if (it == other.cases.end()) {
      result.problems.push_back("case " + ref.name + " is missing");
      continue;
    }
    seen.insert(ref.name);
    const CaseValues& c = *it;
    // The loops below index both cases with one counter, so unequal sizes must stop here. Such a
    // case adds nothing to compared.
    if (c.values.size() != ref.values.size() || c.twins.size() != ref.twins.size()) {
      result.problems.push_back("case " + ref.name + " has " + std::to_string(c.values.size()) +
                                " values, the reference " + std::to_string(ref.values.size()));
      continue;
    }
    // Labels, bits and order must all match, so one extra or moved input makes the inputs
    // disagree.
    const bool inputsAgree = ref.inputs == c.inputs;
    const bool probesAgree = ref.probes == c.probes;
    if (!probesAgree && ref.probes.size() == c.probes.size()) {
      for (std::size_t p = 0; p < ref.probes.size(); ++p) {
        result.largestProbeUlps = std::max(result.largestProbeUlps,
                                           UlpDistance(ref.probes[p].second, c.probes[p].second));
      }
    }
    result.compared += ref.values.size();
    for (std::size_t i = 0; i < ref.values.size(); ++i) {
      if (ref.values[i] == c.values[i]) {
        continue;
      }
      // The order of the tests matters. Different inputs could explain anything, so they come
      // first. Equal twins mean the values parted only once the grading power came in, even if the
      // probes differ as well. Only when the twins differ do the probes decide between sin/cos and
      // own arithmetic.
      Cause cause;
      if (!inputsAgree) {
        cause = Cause::Inputs;
      } else if (ref.twins[i] == c.twins[i]) {
        cause = Cause::Pow;
      } else if (!probesAgree) {
        cause = Cause::SinCos;
      } else {
        cause = Cause::OwnArithmetic;
      }
      ++result.differing;
      ++result.differingBy[cause];
      const std::uint64_t ulps = UlpDistance(ref.values[i], c.values[i]);
      // The first difference is taken whatever its size, since +0 against -0 has 0 ulp and would
      // otherwise leave largestWhere empty. Later ties keep the earlier place.
      if (result.differing == 1 || ulps > result.largestUlps) {
        result.largestUlps = ulps;
        result.largestWhere = Where(ref, i);
        result.largestCause = cause;
      }
    }
  }
  // The loop above walks the reference only, so cases that just the other dump has are found here.
  for (const CaseValues& c : other.cases) {
    if (seen.count(c.name) == 0) {
      result.problems.push_back("case " + c.name + " is not in the reference");
    }
  }
  return result;
}

std::string Summary(const Comparison& comparison) {
  std::string text = comparison.build + ": " + std::to_string(comparison.compared) +
                     " values compared, " + std::to_string(comparison.differing) + " differ";
  if (comparison.differing > 0) {
    // UlpDistance returns the maximum where a NaN makes a count meaningless, so it is put into
    // words, not printed as a number.
    const std::string ulps = comparison.largestUlps == std::numeric_limits<std::uint64_t>::max()
                                 ? std::string("NaN against a number")
                                 : std::to_string(comparison.largestUlps) + " ulp";
    text += "; largest " + ulps + " at " + comparison.largestWhere + ", caused by " +
            Describe(comparison.largestCause) + "; by cause:";
    for (const auto& [cause, count] : comparison.differingBy) {
      text += std::string(" ") + Describe(cause) + " " + std::to_string(count) + ",";
    }
    // Drops the comma after the last cause. At least one was written, because differing is above
    // zero.
    text.pop_back();
    if (comparison.largestProbeUlps > 0) {
      text += "; the build's sin/cos themselves differ by up to " +
              std::to_string(comparison.largestProbeUlps) + " ulp";
    }
  }
  for (const std::string& problem : comparison.problems) {
    text += "; " + problem;
  }
  return text;
}

}  // namespace vh::identity
