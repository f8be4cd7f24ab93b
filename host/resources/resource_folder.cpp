/*
 * Loads a plug-in's resource folder as a whole, or gives back nothing but a one-line error. The
 * order of loading matters: the host's symbols, the plug-in's headers, the choice of language, the
 * global strings, and last each description with its labels, which needs all the symbols and the
 * host's bases. Helpers report faults by throwing, and LoadResourceFolder turns what they throw
 * into the error text.
 */
#include "resources/resource_folder.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "resources/base_descriptions.h"
#include "resources/description_parser.h"
#include "resources/source_file.h"
#include "resources/string_table.h"
#include "resources/symbol_header.h"

namespace vh::res {
namespace {

namespace fs = std::filesystem;

const std::string kFallbackLanguage = "en-US";

// The language becomes part of a folder name: nothing that could leave root.
bool IsLanguageName(const std::string& language) {
  // Dots and slashes are outside the accepted set: de-DE passes, ../x does not.
  return !language.empty() && language.size() <= 32 &&
         std::all_of(language.begin(), language.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
         });
}

bool IsDirectory(const fs::path& path) {
  // With an error code the call does not throw; a path that cannot be queried counts as no
  // directory.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool Exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Sorted, so that the first fault reported does not depend on the file system.
std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  // A missing folder is an empty list, not a fault, so a plug-in may do without a description
  // folder.
  if (!IsDirectory(folder)) {
    return files;
  }
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == extension) {
      files.push_back(it->path());
    }
  }
  // An error ends the loop early; without this check a partly listed folder would pass as
  // complete.
  if (ec) {
    FailPath(folder, "cannot be listed");
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A string file of the chosen language, else the same file in en-US.
fs::path StringFile(const fs::path& chosen, const fs::path& fallback, const fs::path& relative) {
  // When neither file exists the chosen language's path is returned, so that is the one
  // ReadSourceFile is given.
  if (Exists(chosen / relative) || !Exists(fallback / relative)) {
    return chosen / relative;
  }
  return fallback / relative;
}

void LoadSymbols(ResourceFolder& folder) {
  // All headers fill one map, so a description may use symbols from any of them.
  ParseSymbolHeader(ReadSourceFile(folder.root / "c4d_symbols.h"), folder.symbols);
  for (const fs::path& header : FilesWithExtension(folder.root / "description", ".h")) {
    ParseSymbolHeader(ReadSourceFile(header), folder.symbols);
  }
}

void LoadGlobalStrings(ResourceFolder& folder, const fs::path& file) {
  // Strings are stored by number, so two symbols with the same value would overwrite each other's
  // text. This map remembers which key took a number first, and a different key with that number
  // is refused.
  std::map<std::int32_t, std::string> keyOfId;
  const auto check = [&](const std::string& key) -> std::string {
    const auto symbol = folder.symbols.find(key);
    if (symbol == folder.symbols.end()) {
      return "unknown symbol " + key;
    }
    const auto [it, fresh] = keyOfId.emplace(symbol->second, key);
    if (!fresh && it->second != key) {
      return "string id " + std::to_string(symbol->second) + " of " + key +
             " is already given by " + it->second;
    }
    return {};
  };
  for (auto& [key, text] : ParseStringTable(ReadSourceFile(file), std::nullopt, check)) {
    // The lookup cannot miss, as check has refused every key without a symbol.
    folder.strings[folder.symbols.at(key)] = std::move(text);
  }
}

ResourceFolder Load(const fs::path& root, const std::string& requestedLanguage) {
  ResourceFolder folder;
  folder.root = root;
  if (!IsDirectory(root)) {
    FailPath(root, "resource folder not found");
  }
  const std::string language = requestedLanguage.empty() ? kFallbackLanguage : requestedLanguage;
  if (!IsLanguageName(language)) {
    FailPath(root, "invalid language name '" + language + "'");
  }
  // The host's own symbols come first: a plug-in's header may not take them.
  const std::map<std::string, std::int32_t> hostSymbols = HostBaseSymbols();
  // A copy, so that hostSymbols stays free of the plug-in's symbols for reading the bases below.
  folder.symbols = hostSymbols;
  LoadSymbols(folder);

  const fs::path fallbackStrings = root / ("strings_" + kFallbackLanguage);
  fs::path strings = root / ("strings_" + language);
  folder.language = language;
  // Falls back for the whole folder here, and file by file in StringFile. The language recorded is
  // the one really used: a request for fr-FR with only strings_en-US present gives en-US, and the
  // bases are then labelled in it too.
  if (!IsDirectory(strings)) {
    if (!IsDirectory(fallbackStrings)) {
      FailPath(fallbackStrings, "missing folder");
    }
    strings = fallbackStrings;
    folder.language = kFallbackLanguage;
  }
  LoadGlobalStrings(folder, StringFile(strings, fallbackStrings, "c4d_strings.str"));

  const std::map<std::string, Description> bases =
      HostBaseDescriptions(folder.language, hostSymbols);
  for (const fs::path& file : FilesWithExtension(root / "description", ".res")) {
    const std::string stem = file.stem().string();
    fs::path header = file;
    header.replace_extension(".h");
    // LoadSymbols has already read the headers that exist. Asking here names the missing file,
    // where parsing would stop at the first symbol it does not know.
    if (!Exists(header)) {
      FailPath(header, "missing file (the symbols of " + file.filename().string() + ")");
    }
    ParsedDescription parsed = ParseDescription(ReadSourceFile(file), stem, folder.symbols, bases);
    const fs::path table = fs::path("description") / (stem + ".str");
    LabelDescription(parsed, folder.symbols,
                     ReadSourceFile(StringFile(strings, fallbackStrings, table)));
    // Copied first, because the next line moves the description that holds the name.
    const std::string name = parsed.description.name;
    folder.descriptions.emplace(name, std::move(parsed.description));
  }
  return folder;
}

std::string OneLine(std::string text) {
  // A path or a message may contain line breaks; each such character becomes one space.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

}  // namespace

// The parser refuses an id used twice, so the first match is the only one in a parsed description.
// The pointer is good only while params is unchanged.
const DescParam* Description::find(std::int32_t id) const {
  for (const DescParam& param : params) {
    if (param.id == id) {
      return &param;
    }
  }
  return nullptr;
}

const Description* ResourceFolder::findDescription(const std::string& name) const {
  const auto it = descriptions.find(name);
  return it == descriptions.end() ? nullptr : &it->second;
}

std::optional<std::string> ResourceFolder::string(std::int32_t id) const {
  const auto it = strings.find(id);
  if (it == strings.end()) {
    return std::nullopt;
  }
  return it->second;
}

// The catches go from special to general: std::bad_alloc is itself a std::exception and would
// otherwise never reach its own text. On success error is left empty.
std::optional<ResourceFolder> LoadResourceFolder(const std::filesystem::path& root,
                                                 const std::string& language, std::string& error) {
  error.clear();
  try {
    return Load(root, language);
  } catch (const ResourceFailure& failure) {
    error = OneLine(failure.what());
  } catch (const std::bad_alloc&) {
    error = OneLine(root.string() + ": out of memory");
  } catch (const std::exception& e) {
    error = OneLine(root.string() + ": " + e.what());
  }
  return std::nullopt;
}

}  // namespace vh::res
