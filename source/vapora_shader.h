// The Vapora shader node: a soft banded cloud over the UV square, distorted by
// a private noise child, coloured from a gradient and graded.
#pragma once

#include "c4d.h"
#include "customgui_gradient.h"
#include "maxon/basearray.h"

namespace vapora {

using cinema::Bool;
using cinema::Float;
using cinema::Int32;
using cinema::Vector;

// One entry of the band table; the first entry is always all zero.
struct BandRecord {
  Float value = 0.0;
  Float outerRadius = 0.0;
  Float rampStart = 0.0;
  Float falloff = 0.0;
};

class VaporaShader : public cinema::ShaderData {
 public:
  static cinema::NodeData* Alloc();

  VaporaShader() = default;
  ~VaporaShader() override;

  Bool Init(cinema::GeListNode* node, Bool isCloneInit) override;
  void Free(cinema::GeListNode* node) override;
  Bool Message(cinema::GeListNode* node, Int32 type, void* data) override;
  Bool GetDDescription(const cinema::GeListNode* node, cinema::Description* description,
                       cinema::DESCFLAGS_DESC& flags) const override;
  Bool GetDEnabling(const cinema::GeListNode* node, const cinema::DescID& id,
                    const cinema::GeData& t_data, cinema::DESCFLAGS_ENABLE flags,
                    const cinema::BaseContainer* itemdesc) const override;
  cinema::INITRENDERRESULT InitRender(cinema::BaseShader* sh,
                                      const cinema::InitRenderStruct& irs) override;
  void FreeRender(cinema::BaseShader* sh) override;
  Vector Output(cinema::BaseShader* sh, cinema::ChannelData* cd) override;
  cinema::SHADERINFO GetRenderInfo(cinema::BaseShader* sh) override;

 private:
  Vector BandProfile(Vector p, cinema::ChannelData* cd) const;
  Float BandValue(Float dist) const;
  void BuildBandTable(const cinema::BaseContainer& data);
  void BuildBandPasses();
  maxon::Result<void> PrepareGradient(const cinema::InitRenderStruct& irs);

  // Render snapshot, written by InitRender and read-only while samples run.
  Float noiseStrength = 0.0;
  Float child1002 = 0.0;
  Float alphaGain = 0.0;
  Float customAspect = 0.0;
  Float aspect = 0.0;
  Float gradeOffset = 0.0;
  Float gradeContrast = 0.0;
  Float gradeSaturation = 0.0;
  Float gradePower = 0.0;
  Float gradientOffset = 0.0;
  Float scale = 0.0;
  Float shiftU = 0.0;
  Float shiftV = 0.0;
  Float noiseStrengthU = 0.0;
  Float noiseStrengthV = 0.0;
  Int32 aspectMode = 0;
  Int32 gradientMode = 0;
  Bool material2004Off = false;
  Bool childCreated = false;
  Int32 childPreparations = 0;
  cinema::Matrix transform;
  cinema::BaseShader* noiseChild = nullptr;    // owned; created by Init, released only by Free
  const cinema::Gradient* gradient = nullptr;  // points into the node's own container
  maxon::BaseArray<BandRecord> bands;
  // Prepared once per render rather than per sample: preparing allocates, and
  // the render's own record names the document actually being rendered.
  maxon::GradientRenderData gradientRenderData;

  // What a sample needs beyond the fields above, worked out once per render
  // from them with the same operations a sample would do, so that the results
  // keep their bits while a sample only compares and interpolates. Kept in
  // the node, next to the rest of the snapshot, rather than behind a pointer.
  struct BandPass {
    Float outer;  // this record's outerRadius
    Float inner;  // the previous record's outerRadius
    Float rampBase;
    Float rampSlope;
    Float rampRise;
    Float previousValue;
    Float fadeBase;
    Float fadeSlope;
    Float fadeDrop;
    Float value;
  };
  static constexpr Int32 kMaxBandPasses = 4;
  BandPass bandPasses[kMaxBandPasses] = {};
  Int32 bandPassCount = 0;
  Bool gradientReady = false;
  Float initialValue = 0.0;  // the table's initial record's value
  Float noiseFactorU = 0.0;  // noiseStrength * noiseStrengthU
  Float noiseFactorV = 0.0;  // noiseStrength * noiseStrengthV
};

}  // namespace vapora
