/*
 * Cuts the input into five texts and gives them to the symbol, description and string parsers in
 * the order their results are needed, then writes them out as a folder and loads that. The symbol
 * map ties the steps together: the two headers add to it and the later parsers look names up in
 * it. A parser that refuses its text properly does not end the check; the next one runs with the
 * symbols gathered so far.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "fuzz_inputs.h"
#include "resources/base_descriptions.h"
#include "resources/description_parser.h"
#include "resources/resource_folder.h"
#include "resources/string_table.h"
#include "resources/symbol_header.h"

namespace vfuzz {
namespace {

namespace fs = std::filesystem;
namespace res = vh::res;

// The position in this list is the position in the input, so reordering it changes what existing
// inputs mean.
constexpr const char* kFiles[] = {
    "c4d_symbols.h", "description/xvapora.h", "description/xvapora.res",
    "strings_en-US/description/xvapora.str", "strings_en-US/c4d_strings.str"};
constexpr std::size_t kFileCount = std::size(kFiles);

// Makes at most four cuts and fills up with empty texts, so there are exactly five parts: "a",
// NUL, "b" gives "a", "b" and three empty ones, while NULs after the fourth stay inside the last
// part.
std::vector<std::string> Split(std::string_view input) {
  std::vector<std::string> parts;
  while (parts.size() + 1 < kFileCount) {
    const std::size_t nul = input.find('\0');
    if (nul == std::string_view::npos) {
      break;
    }
    parts.emplace_back(input.substr(0, nul));
    input.remove_prefix(nul + 1);
  }
  parts.emplace_back(input);
  parts.resize(kFileCount);
  return parts;
}

// Empty text fails too, so an error without a message is a finding.
bool OneLine(const std::string& text) {
  return !text.empty() && text.find_first_of("\r\n") == std::string::npos;
}

// Runs one parser; only its own one-line error may come out of it.
template <typename Parse>
std::string Guarded(const char* what, Parse&& parse) {
  try {
    parse();
  } catch (const res::ResourceFailure& failure) {
    if (!OneLine(failure.what())) {
      return std::string(what) + ": an error that is not one line: " + failure.what();
    }
  }
  return {};
}

}  // namespace

std::string CheckResourceInput(const std::uint8_t* data, std::size_t size,
                               const std::string& scratch) {
  const std::vector<std::string> parts =
      Split(std::string_view(reinterpret_cast<const char*>(data), size));
  const res::BaseDescriptions bases = res::HostBaseDescriptions("en-US");
  // A copy, because the header parser adds to the map it is given and bases stays constant.
  std::map<std::string, std::int32_t> symbols = bases.symbols;
  std::string finding = Guarded("symbols", [&] {
    res::ParseSymbolHeader(res::SourceFile{kFiles[0], parts[0]}, symbols);
    res::ParseSymbolHeader(res::SourceFile{kFiles[1], parts[1]}, symbols);
  });
  if (finding.empty()) {
    finding = Guarded("description", [&] {
      res::ParseDescription(res::SourceFile{kFiles[2], parts[2]}, "xvapora", symbols,
                            bases.descriptions);
    });
  }
  const auto anyKey = [&](const std::string& key) -> std::string {
    return symbols.count(key) != 0 ? std::string() : "unknown symbol " + key;
  };
  if (finding.empty()) {
    finding = Guarded("description strings", [&] {
      res::ParseStringTable(res::SourceFile{kFiles[3], parts[3]}, std::string("XVapora"), anyKey);
    });
  }
  if (finding.empty()) {
    finding = Guarded("global strings", [&] {
      res::ParseStringTable(res::SourceFile{kFiles[4], parts[4]}, std::nullopt, anyKey);
    });
  }
  if (!finding.empty() || scratch.empty()) {
    return finding;
  }

  // The whole folder, files and all, as the host loads it.
  const fs::path root = fs::path(scratch) / "res";
  for (std::size_t i = 0; i < kFileCount; ++i) {
    const fs::path file = root / kFiles[i];
    fs::create_directories(file.parent_path());
    // Every file is rewritten, empty ones too, so nothing from an earlier input survives in the
    // shared folder. The temporary stream closes at the end of the statement, before the folder is
    // loaded.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << parts[i];
  }
  std::string error;
  const auto folder = res::LoadResourceFolder(root, "en-US", error);
  if (!folder && !OneLine(error)) {
    return "the folder failed without a one-line error: " + error;
  }
  return {};
}

}  // namespace vfuzz
