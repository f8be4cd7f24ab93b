// The records the host passes to render preparation and to every sample.
#pragma once

#include <cstddef>

#include "c4d_baselist.h"

// The material channel of a sample, from its texture flags.
#define GET_TEX_CHANNEL(texflag) (((texflag)&VH_TEXFLAG_CHANNEL_MASK) >> VH_TEXFLAG_CHANNEL_SHIFT)

namespace cinema {

class BaseDocument;
class VolumeData;  // the stand-in host renders without volume data

// The render-preparation record: the host's own, passed on unchanged to
// what the plug-in prepares in turn.
class InitRenderStruct {
 public:
  InitRenderStruct(const InitRenderStruct&) = delete;
  InitRenderStruct& operator=(const InitRenderStruct&) = delete;

  const BaseDocument* doc = nullptr;  // the document being rendered, or nullptr

 private:
  friend struct ::standin::Access;
  explicit InitRenderStruct(const VhInitRenderStruct* host);
  const VhInitRenderStruct* host_ = nullptr;  // nullptr when the host sent none
};

// The host's per-sample record, laid out as the host writes it.
struct ChannelData {
  Vector p;       // the UVW point
  Vector n;       // the surface normal
  Vector d;       // the point's footprint
  Float t = 0.0;  // the time
  Int32 texflag = 0;
  // The host's record carries the texture offset in 32 bits: a wider record
  // would make zeroing every sample's record slower.
  Int32 off = 0;
  Float scale = 0.0;
  VolumeData* vd = nullptr;
};

static_assert(sizeof(ChannelData) == sizeof(VhChannelData) &&
                  offsetof(ChannelData, p) == offsetof(VhChannelData, p) &&
                  offsetof(ChannelData, n) == offsetof(VhChannelData, n) &&
                  offsetof(ChannelData, d) == offsetof(VhChannelData, d) &&
                  offsetof(ChannelData, t) == offsetof(VhChannelData, t) &&
                  offsetof(ChannelData, texflag) == offsetof(VhChannelData, texflag) &&
                  offsetof(ChannelData, off) == offsetof(VhChannelData, off) &&
                  offsetof(ChannelData, scale) == offsetof(VhChannelData, scale) &&
                  offsetof(ChannelData, vd) == offsetof(VhChannelData, vd),
              "ChannelData is the host's record");

}  // namespace cinema
