/*
 * Loads a resource file whole into memory under a size limit, and formats the failures that the
 * parsers and the loader throw. Type and size are checked before the file is opened, and the size
 * again as blocks arrive. Faults leave as ResourceFailure, so a SourceFile that is returned holds
 * text read through to the end.
 */
#include "resources/source_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "resources/resource_folder.h"

namespace vh::res {

void FailAt(const SourceFile& file, int line, const std::string& what) {
  throw ResourceFailure(file.name + ":" + std::to_string(line) + ": " + what);
}

void FailPath(const std::filesystem::path& path, const std::string& what) {
  throw ResourceFailure(path.string() + ": " + what);
}

SourceFile ReadSourceFile(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) {
    FailPath(path, "missing file");
  }
  // Devices and pipes could block or never end.
  if (!std::filesystem::is_regular_file(status)) {
    FailPath(path, "not a regular file");
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    FailPath(path, "cannot be read");
  }
  if (size > kMaxFileBytes) {
    FailPath(path, "file too large (limit " + std::to_string(kMaxFileBytes) + " bytes)");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    FailPath(path, "cannot be read");
  }
  SourceFile file{path.string(), {}};
  file.text.reserve(size);
  // Bounded again while reading: the file may grow after the size check.
  char buffer[4096];
  // The last block is often short: the read then fails, but gcount still counts its bytes. A
  // 5000-byte file arrives as 4096 and 904.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    file.text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (file.text.size() > kMaxFileBytes) {
      FailPath(path, "file too large (limit " + std::to_string(kMaxFileBytes) + " bytes)");
    }
  }
  // The loop also ends with a failed stream at a normal end of file; bad() singles out a real read
  // error.
  if (in.bad()) {
    FailPath(path, "cannot be read");
  }
  return file;
}

}  // namespace vh::res
