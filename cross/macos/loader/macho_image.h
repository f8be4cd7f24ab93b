// A macOS arm64 bundle mapped into a Linux arm64 process: its segments,
// its chained fix-ups applied (rebases to where it landed, imports bound
// through the caller's resolver), its exports found through the exports
// trie, its initialisers run. Enough to run the plug-in's own machine code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vh::macho {

// The address an import binds to, or nullptr when there is none for it.
// `library` is the install name of the dylib the bundle expects it in.
using Resolver = std::function<const void*(std::string_view library, std::string_view symbol)>;

class Image {
 public:
  // Maps the bundle at `path`; on failure returns nullptr and says why.
  static std::unique_ptr<Image> Load(const std::string& path, const Resolver& resolve,
                                     std::string& error);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // An exported symbol by its Mach-O name (`_c4d_main`), or nullptr.
  void* Find(std::string_view name) const;
  // The module initialisers, in their order, once.
  void RunInitialisers();

 private:
  Image() = default;
  std::vector<std::uint8_t> file_;
  std::uint8_t* base_ = nullptr;
  std::size_t mapped_ = 0;
  std::uint32_t exportsOffset_ = 0, exportsSize_ = 0;
  std::vector<std::uint32_t> initialisers_;
  bool initialised_ = false;
};

}  // namespace vh::macho
