/*
 * Writes a dump as lines of text and reads it back strictly. Doubles travel as the hex of their
 * bits, so no decimal rounding can alter them on the way. ReadDump checks the header, then follows
 * the case and end lines, and gives up at the first line that does not fit, naming the source and
 * line number.
 */
#include "identity/dump_file.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <sstream>

namespace vh::identity {

namespace {

constexpr const char* kMagic = "vapora-identity";
constexpr int kVersion = 1;

// 16 digits and the closing zero make 17 characters. The padding gives the fixed length ParseHex
// insists on: 1.0 becomes 3ff0000000000000.
std::string Hex(std::uint64_t bits) {
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, bits);
  return text;
}

// Takes exactly 16 digits in lower case, as Hex writes them. On failure bits may already have been
// changed, so callers must drop it.
bool ParseHex(const std::string& text, std::uint64_t& bits) {
  if (text.size() != 16) {
    return false;
  }
  bits = 0;
  for (const char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    // Each digit moves the earlier ones up by four bits: "1f" at the end adds 1 * 16 + 15 = 31.
    bits = (bits << 4) | static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace

std::uint64_t BitsOf(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

double DoubleOf(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// Names, labels and the build must be single words, because ReadDump splits lines at blanks.
void WriteDump(std::ostream& out, const Dump& dump) {
  out << kMagic << ' ' << kVersion << ' ' << dump.build << '\n';
  for (const CaseValues& c : dump.cases) {
    out << "case " << c.name << '\n';
    for (const auto& [label, bits] : c.inputs) {
      out << "input " << label << ' ' << Hex(bits) << '\n';
    }
    for (const auto& [label, bits] : c.probes) {
      out << "probe " << label << ' ' << Hex(bits) << '\n';
    }
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      out << "value " << Hex(c.values[i]) << ' ' << Hex(i < c.twins.size() ? c.twins[i] : 0)
          << '\n';
    }
    out << "end\n";
  }
}

std::optional<Dump> ReadDump(std::istream& in, const std::string& source, std::string& error) {
  Dump dump;
  std::string line;
  int number = 0;
  // number is captured by reference, so the message names the line being read when fail is called.
  const auto fail = [&](const std::string& what) {
    error = source + ":" + std::to_string(number) + ": " + what;
    return std::nullopt;
  };
  if (!std::getline(in, line)) {
    ++number;
    return fail("empty file");
  }
  ++number;
  {
    std::istringstream head(line);
    std::string magic;
    int version = 0;
    if (!(head >> magic >> version >> dump.build) || magic != kMagic) {
      return fail("not a vapora-identity dump");
    }
    if (version != kVersion) {
      return fail("dump version " + std::to_string(version) + ", expected " +
                  std::to_string(kVersion));
    }
  }
  // Points to the case being filled, null between cases. It stays valid because the vector grows
  // only when no case is open.
  CaseValues* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind.empty()) {
      continue;
    }
    if (kind == "case") {
      if (open != nullptr) {
        return fail("case '" + open->name + "' has no end");
      }
      dump.cases.emplace_back();
      open = &dump.cases.back();
      if (!(fields >> open->name)) {
        return fail("case without a name");
      }
      continue;
    }
    if (open == nullptr) {
      return fail("'" + kind + "' outside a case");
    }
    if (kind == "end") {
      open = nullptr;
    } else if (kind == "input" || kind == "probe") {
      std::string label;
      std::string hex;
      std::uint64_t bits = 0;
      // Two words must follow the kind; anything after them on the line is ignored.
      if (!(fields >> label >> hex) || !ParseHex(hex, bits)) {
        return fail("bad " + kind + " line");
      }
      (kind == "input" ? open->inputs : open->probes).emplace_back(label, bits);
    } else if (kind == "value") {
      std::string value;
      std::string twin;
      std::uint64_t v = 0;
      std::uint64_t t = 0;
      if (!(fields >> value >> twin) || !ParseHex(value, v) || !ParseHex(twin, t)) {
        return fail("bad value line");
      }
      open->values.push_back(v);
      open->twins.push_back(t);
    } else {
      return fail("unknown line kind '" + kind + "'");
    }
  }
  // A file cut off inside a case is refused here, so its partial values are never compared.
  if (open != nullptr) {
    return fail("case '" + open->name + "' has no end");
  }
  return dump;
}

}  // namespace vh::identity
