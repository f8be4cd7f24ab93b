/*
 * Opens and closes a render. InitRender copies the settings into the fields that Output reads,
 * builds the band table, prepares the noise child and evaluates the gradient; FreeRender lets go
 * of the prepared parts. The scale has to be read before the table is built, because the radii are
 * multiplied by it. InitRender reports success on every path, so a missing gradient shows as black
 * and not as a failed render.
 */
#include <cmath>

#include "host_ids.h"
#include "vapora_params.h"
#include "vapora_shader.h"

namespace vapora {

using namespace cinema;

namespace {

void SetNodeParameter(BaseList2D* node, Int32 id, const GeData& value) {
  node->SetParameter(CreateDescID(DescLevel(id)), value, DESCFLAGS_SET::NONE);
}

}  // namespace

// Lists the enabled bands from the centre outwards, each with the radius where it ends. At scale 1
// the default bands give the radii 0, 0.075 and 0.125; at scale 2 they give 0, 0.15 and 0.25.
void VaporaShader::BuildBandTable(const BaseContainer& data) {
  bands.Flush();
  iferr(bands.Append(BandRecord{0.0, 0.0, 0.0, 0.0})) {
    // Without its leading zero record the table would be misread, so a table
    // that cannot hold it stays empty.
    return;
  }
  Float r = 0.0;
  for (Int32 n = 0; n < 4; ++n) {
    const Int32 b = VAPORA_BAND1_ENABLE + 5 * n;
    // A band that is off adds neither a record nor its width, so the bands after it move inwards.
    if (!data.GetBool(b, false)) {
      continue;
    }
    const Float value = data.GetFloat(b + 1, 0.0);
    // The width is a diameter's worth, so half of it goes to the radius, on top of the bands
    // already counted.
    r = r + ((data.GetFloat(b + 2, 0.0) * 0.5) * scale);
    // Blend 1 gives 0, a ramp across the whole band; blend 0 gives 1, a ramp squeezed into the
    // last 0.0001 before the outer radius.
    const Float rampStart = 1.0 - data.GetFloat(b + 3, 0.0);
    const Float falloff = data.GetFloat(b + 4, 0.0);
    iferr(bands.Append(BandRecord{value, r, rampStart, falloff})) {
      // A record that finds no memory is left out; its width still counts.
    }
  }
  // Has to wait for the full table, since each pass looks at the record after its own and treats
  // the last one differently.
  BuildBandPasses();
}

// The caller must have set a gradient that is not null. On failure the function leaves before the
// flag is set, so gradientReady is true only when there is render data to sample.
maxon::Result<void> VaporaShader::PrepareGradient(const InitRenderStruct& irs) {
  iferr_scope;
  gradientRenderData = gradient->PrepareRenderData(irs) iferr_return;
  gradientReady = true;
  return maxon::OK;
}

INITRENDERRESULT VaporaShader::InitRender(BaseShader* sh, const InitRenderStruct& irs) {
  const BaseContainer* data = sh->GetDataInstance();
  if (data == nullptr) {
    // Nothing to read: render black rather than from a stale snapshot.
    gradient = nullptr;
    gradientRenderData = maxon::GradientRenderData();
    gradientReady = false;
    return INITRENDERRESULT::OK;
  }

  noiseStrength = data->GetFloat(VAPORA_NOISE_STRENGTH, 0.0);
  child1002 = data->GetFloat(VAPORA_NOISE_CHILD_1002, 0.0);
  scale = data->GetFloat(VAPORA_SCALE, 0.0);
  // Negated so that a positive offset moves the pattern towards larger u: with 0.1 and aspect 1,
  // the sample at u = 0.6 reads the pattern's centre at 0.5.
  shiftU = -data->GetFloat(VAPORA_OFFSET_U, 0.0);
  shiftV = -data->GetFloat(VAPORA_OFFSET_V, 0.0);
  noiseStrengthU = data->GetFloat(VAPORA_NOISE_STRENGTH_U, 0.0);
  noiseStrengthV = data->GetFloat(VAPORA_NOISE_STRENGTH_V, 0.0);
  // The share of the way a coordinate moves towards the noise's answer. The defaults 0.2 and 1
  // give a fifth of the way.
  noiseFactorU = noiseStrength * noiseStrengthU;
  noiseFactorV = noiseStrength * noiseStrengthV;

  const Float angle = data->GetFloat(VAPORA_ROTATION, 0.0);
  const Float cosA = std::cos(angle);
  const Float sinA = std::sin(angle);
  // Puts back the 0.5 that Output subtracts before rotating. The zero v3 drops the third
  // coordinate, so the pattern lies flat in the UV plane.
  transform.off = Vector(0.5, 0.5, 0.0);
  transform.sqmat.v1 = Vector(cosA, -sinA, 0.0);
  transform.sqmat.v2 = Vector(sinA, cosA, 0.0);
  transform.sqmat.v3 = Vector(0.0, 0.0, 0.0);

  BuildBandTable(*data);

  if (noiseChild != nullptr) {
    // The parameters are written before the child's own InitRender, so that it prepares itself
    // with them.
    SetNodeParameter(noiseChild, kNoiseParam1001,
                     GeData(data->GetInt32(VAPORA_NOISE_CHILD_1001, 0)));
    SetNodeParameter(noiseChild, kNoiseParam1002, GeData(child1002));
    SetNodeParameter(noiseChild, kNoiseParam1024,
                     GeData(data->GetInt32(VAPORA_NOISE_CHILD_1024, 0)));
    noiseChild->InitRender(irs);
    // Counted whatever the child answered: FreeRender undoes every attempt.
    childPreparations = childPreparations + 1;
  }

  material2004Off = data->GetBool(VAPORA_MATERIAL_2004_OFF, false);
  alphaGain = data->GetFloat(VAPORA_ALPHA_GAIN, 0.0);
  aspectMode = data->GetInt32(VAPORA_ASPECT_MODE, 0);
  customAspect = data->GetFloat(VAPORA_ASPECT, 0.0);

  // Stays 1 when no mode applies, and in render mode when the document has no settings to read.
  aspect = 1.0;
  if (aspectMode == VAPORA_ASPECT_MODE_RENDER) {
    // The record names the document as const, and GetActiveRenderData has no
    // const form; looking the settings up changes nothing in the document.
    BaseDocument* doc = const_cast<BaseDocument*>(irs.doc);
    const RenderData* settings = doc != nullptr ? doc->GetActiveRenderData() : nullptr;
    const BaseContainer* settingsData = settings != nullptr ? settings->GetDataInstance() : nullptr;
    if (settingsData != nullptr) {
      aspect = settingsData->GetFloat(kRenderAspect, 0.0);
    }
  } else if (aspectMode == VAPORA_ASPECT_MODE_CUSTOM) {
    aspect = customAspect;
  }

  BaseList2D* owner = sh->GetMain();
  if (owner != nullptr && owner->GetType() == kStandardMaterialType) {
    // This writes to the material that holds the shader, not to the snapshot: 0 when the option is
    // on, 1 when it is off. An owner of another type is left alone.
    SetNodeParameter(owner, kMaterialParam2004, GeData(Int32(material2004Off ? 0 : 1)));
  }

  gradient = data->GetCustomDataType<Gradient>(VAPORA_GRADIENT);
  // Cleared first, so that a missing gradient or a failed preparation cannot leave the previous
  // render's colours in use.
  gradientRenderData = maxon::GradientRenderData();
  gradientReady = false;
  if (gradient != nullptr) {
    iferr(PrepareGradient(irs)) {
      // Without render data every sample is black; the render still goes on.
    }
  }

  gradientMode = data->GetInt32(VAPORA_GRADIENT_MODE, 0);
  gradientOffset = data->GetFloat(VAPORA_GRADIENT_OFFSET, 0.0);
  gradeOffset = data->GetFloat(VAPORA_GRADE_OFFSET, 0.0);
  gradeContrast = data->GetFloat(VAPORA_GRADE_CONTRAST, 0.0);
  gradeSaturation = data->GetFloat(VAPORA_GRADE_SATURATION, 0.0);
  gradePower = data->GetFloat(VAPORA_GRADE_POWER, 0.0);
  return INITRENDERRESULT::OK;
}

void VaporaShader::FreeRender(BaseShader*) {
  if (noiseChild != nullptr) {
    // Gives the child one FreeRender for each InitRender it got. With the count at 0 nothing is
    // called, so a repeated FreeRender does no harm to the child.
    while (childPreparations > 0) {
      noiseChild->FreeRender();
      childPreparations = childPreparations - 1;
    }
  }
  gradientRenderData = maxon::GradientRenderData();
  gradientReady = false;
}

SHADERINFO VaporaShader::GetRenderInfo(BaseShader*) {
  return SHADERINFO::BUMP_SUPPORT | SHADERINFO::ALPHA_SUPPORT;
}

}  // namespace vapora
