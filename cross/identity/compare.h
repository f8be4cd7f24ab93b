// Compares the values of one build with the reference build's, bit for bit,
// and names what caused each difference:
// - pow in the grading: the twin (the same output with grading power 1)
//   agrees, so everything before the grading's pow agreed;
// - sin/cos in InitRender: the twin differs too, and so does the build's own
//   sine or cosine of a rotation the case uses;
// - the inputs: the case was read differently (a parser, not the plug-in);
// - own arithmetic: none of these, so the plug-in's or the host's own
//   arithmetic differs, which must never happen.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "identity/dump_file.h"

namespace vh::identity {

enum class Cause { Pow, SinCos, Inputs, OwnArithmetic };

const char* Describe(Cause cause);

// Units in the last place between two doubles given by their bits; 0 for
// +0 and -0, the largest number for NaN against anything but the same NaN.
std::uint64_t UlpDistance(std::uint64_t a, std::uint64_t b);

struct Comparison {
  std::string build;
  std::size_t compared = 0;
  std::size_t differing = 0;
  std::map<Cause, std::size_t> differingBy;
  std::uint64_t largestUlps = 0;
  std::string largestWhere;
  Cause largestCause = Cause::OwnArithmetic;
  std::uint64_t largestProbeUlps = 0;  // how far the build's sin or cos itself is off
  std::vector<std::string> problems;   // cases missing or of another size

  // Every difference comes from the platform's maths library.
  bool explained() const;
};

Comparison Compare(const Dump& reference, const Dump& other);

// "windows-x86_64: 74496 compared, 12 differ, largest 1 ulp (...): pow in ..."
std::string Summary(const Comparison& comparison);

}  // namespace vh::identity
