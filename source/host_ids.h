// Ids of host node types and of the host parameters the shader reads or writes.
#pragma once

#include "c4d.h"

namespace vapora {

using cinema::Int32;

constexpr Int32 kVaporaShaderType = 1063482;
constexpr Int32 kNoiseShaderType = 1011116;
constexpr Int32 kLayerShaderType = 1011123;
constexpr Int32 kStandardMaterialType = 5703;

// Noise shader parameters.
constexpr Int32 kNoiseParam1001 = 1001;
constexpr Int32 kNoiseParam1002 = 1002;
constexpr Int32 kNoiseParam1022 = 1022;
constexpr Int32 kNoiseParam1024 = 1024;

// Gradient setting written before the default knots.
constexpr Int32 kGradientSetting1002 = 1002;

// Standard material.
constexpr Int32 kMaterialAlphaShaderLink = 8007;
constexpr Int32 kMaterialAlphaEnable = 1027;
constexpr Int32 kMaterialParam2004 = 2004;
constexpr Int32 kMaterialParam2008 = 2008;

// Render settings.
constexpr Int32 kRenderEngine = 5300;
constexpr Int32 kRenderEngineStandard = 0;
constexpr Int32 kRenderEnginePhysical = 1023342;
constexpr Int32 kRenderAspect = 6006;

}  // namespace vapora
