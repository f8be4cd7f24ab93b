// The macOS bundle as a Linux plug-in library: loaded by the stand-in host
// like any other, it maps VaporaR2025.xlib from its own folder (or
// $VAPORA_MACHO_BUNDLE) and hands every entry call to the bundle's own
// c4d_main. g_maxon is the bundle's, copied.
#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "darwin_runtime.h"
#include "host_abi.h"
#include "macho_image.h"

namespace {

VhMainFunction g_bundleMain = nullptr;

std::string BundlePath() {
  if (const char* path = std::getenv("VAPORA_MACHO_BUNDLE"); path != nullptr && *path != '\0') {
    return path;
  }
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&BundlePath), &self) == 0 || self.dli_fname == nullptr) {
    return "VaporaR2025.xlib";
  }
  return (std::filesystem::path(self.dli_fname).parent_path() / "VaporaR2025.xlib").string();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) VhModuleInfo g_maxon = {0, 0, nullptr, nullptr};
__attribute__((visibility("default"))) void* g_CpuYieldDelegate = nullptr;

__attribute__((visibility("default"))) int32_t c4d_main(int32_t action, void* a, void* b, void* c) {
  // A bundle that did not load refuses to start, and the host says so.
  return g_bundleMain != nullptr ? g_bundleMain(action, a, b, c) : 0;
}
}

namespace {

__attribute__((constructor)) void LoadBundle() {
  const std::string path = BundlePath();
  std::string error;
  static std::unique_ptr<vh::macho::Image> image =
      vh::macho::Image::Load(path, &vh::macho::DarwinStandIn, error);
  if (!image) {
    std::fprintf(stderr, "macho loader: %s\n", error.c_str());
    return;
  }
  image->RunInitialisers();
  const auto* info = static_cast<const VhModuleInfo*>(image->Find("_g_maxon"));
  void* entry = image->Find("_c4d_main");
  if (info == nullptr || entry == nullptr) {
    std::fprintf(stderr, "macho loader: %s exports no _c4d_main or _g_maxon\n", path.c_str());
    return;
  }
  g_maxon = *info;
  g_bundleMain = reinterpret_cast<VhMainFunction>(entry);
}

}  // namespace
