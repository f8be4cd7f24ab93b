// The opening bytes of a scan-line OpenEXR file as the command writes it:
// the magic number, the version field and the header's attributes, in the
// order and form OpenEXR's own writer gives them (sorted by name), so that
// a file of the command's ZIP writer has the header OpenEXR would write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imageio/image_records.h"

namespace vh::img::detail {

// The format's codes of the compressions the command writes itself.
enum class ExrCompressionCode : std::uint8_t { None = 0, Zips = 2, Zip = 3 };

struct ExrHeaderFacts {
  int width = 0;
  int height = 0;
  int channels = 3;  // R, G, B and, with 4, A
  bool half = false;
  ExrCompressionCode compression = ExrCompressionCode::Zip;
  const std::vector<ImageRecord>* records = nullptr;  // string attributes
};

// The bytes up to the table of block offsets; "" in reason, or why the
// header cannot be written (a record under a name the header uses itself).
std::vector<std::uint8_t> ExrScanLineHeader(const ExrHeaderFacts& facts, std::string& reason);

}  // namespace vh::img::detail
