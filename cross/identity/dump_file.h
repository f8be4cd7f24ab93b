// The values one build computed for the identity check, as a text file that
// every build writes the same way, whatever its C library:
//
//   vapora-identity 1 <build>
//   case <name>
//   input <label> <bits>       what the case was computed from
//   probe <label> <bits>       the build's own sin and cos of each rotation
//   value <bits> <twin bits>   one output, and the same with grading power 1
//   end
//
// Bits are the 64-bit pattern of a double in 16 hex digits. The twin is the
// output with the grading's pow left out, which tells a difference made by
// pow from one made before it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vh::identity {

struct CaseValues {
  std::string name;
  std::vector<std::pair<std::string, std::uint64_t>> inputs;
  std::vector<std::pair<std::string, std::uint64_t>> probes;
  std::vector<std::uint64_t> values;
  std::vector<std::uint64_t> twins;
};

struct Dump {
  std::string build;
  std::vector<CaseValues> cases;
};

std::uint64_t BitsOf(double value);
double DoubleOf(std::uint64_t bits);

void WriteDump(std::ostream& out, const Dump& dump);
// Nothing, and one line in error, for a file this format cannot read.
std::optional<Dump> ReadDump(std::istream& in, const std::string& source, std::string& error);

}  // namespace vh::identity
