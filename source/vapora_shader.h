// The Vapora shader node: a soft banded cloud over the UV square, distorted by
// a private noise child, coloured from a gradient and graded.
#pragma once

#include "sdk.h"

// One entry of the band table; the first entry is always all zero.
struct BandRecord {
  Float value = 0.0;
  Float outerRadius = 0.0;
  Float rampStart = 0.0;
  Float falloff = 0.0;
};

class VaporaShader : public ShaderData {
 public:
  static NodeData* Alloc();

  VaporaShader() = default;
  ~VaporaShader() override;

  Bool Init(GeListNode* node) override;
  void Free(GeListNode* node) override;
  Bool Message(GeListNode* node, Int32 type, void* data) override;
  Bool GetDDescription(GeListNode* node, Description* description, DESCFLAGS_DESC& flags) override;
  Bool GetDEnabling(GeListNode* node, const DescID& id, const DataRef* value,
                    DESCFLAGS_ENABLE flags, const BaseContainer* itemDesc) override;
  INITRENDERRESULT InitRender(BaseShader* shader, const InitRenderStruct& irs) override;
  void FreeRender(BaseShader* shader) override;
  Vector Output(BaseShader* shader, ChannelData* cd) override;
  SHADERINFO GetRenderInfo(BaseShader* shader) override;

 private:
  Vector BandProfile(Vector p, ChannelData* cd) const;
  Float BandValue(Float dist) const;
  void BuildBandTable(const BaseContainer& data);
  void BuildBandPasses();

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
  Matrix transform;
  BaseShader* noiseChild = nullptr;    // owned; created by Init, released only by Free
  const Gradient* gradient = nullptr;  // points into the node's own container
  BaseArray<BandRecord> bands;
  // Prepared once per render rather than per sample: preparing allocates, and
  // the render's own record names the document actually being rendered.
  Result<GradientRenderData> gradientRenderData;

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
