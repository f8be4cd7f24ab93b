// The records the host passes to render preparation and to every sample.
#pragma once

#include "sdk_nodes.h"
#include "sdk_types.h"

// The render-preparation record. Built by the plug-in it carries the host's
// defaults; handed over by the host it is passed on unchanged.
class InitRenderStruct {
 public:
  InitRenderStruct();
  explicit InitRenderStruct(const VhInitRenderStruct* host);
  InitRenderStruct(const InitRenderStruct&) = delete;
  InitRenderStruct& operator=(const InitRenderStruct&) = delete;

  BaseDocument* GetDocument() const { return reinterpret_cast<BaseDocument*>(record_.document); }
  void SetDocument(BaseDocument* doc) { record_.document = NodeHandle(doc); }

  // The host's own record when there is one, else this one's.
  const VhInitRenderStruct* ToHost() const { return host_ != nullptr ? host_ : &record_; }

 private:
  VhInitRenderStruct record_;
  const VhInitRenderStruct* host_ = nullptr;
};

// The host's per-sample record; the pointer is the host's own.
class ChannelData {
 public:
  ChannelData() = delete;
  ChannelData(const ChannelData&) = delete;

  Vector GetPoint() const { return Vector(Raw()->p); }
  void SetPoint(const Vector& p) { Raw()->p = p.ToHost(); }
  Int32 GetTexFlag() const { return Raw()->texflag; }

  static ChannelData* FromHost(VhChannelData* cd) { return reinterpret_cast<ChannelData*>(cd); }
  VhChannelData* ToHost() { return Raw(); }

 private:
  VhChannelData* Raw() { return reinterpret_cast<VhChannelData*>(this); }
  const VhChannelData* Raw() const { return reinterpret_cast<const VhChannelData*>(this); }
};

inline Vector BaseShader::Sample(ChannelData* cd) {
  VhVector colour{0.0, 0.0, 0.0};
  host_detail::Tables().shader->sample(ToHost(), cd->ToHost(), &colour);
  return Vector(colour);
}
