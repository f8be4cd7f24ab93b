/*
 * Gives a node its starting state and takes it down again. Init fills the container with the
 * default settings and gradient, then makes the private noise child that the render code samples.
 * The child lives outside the container, so the node itself must create and free it, and
 * childCreated records whether that has been done.
 */
#include "host_ids.h"
#include "vapora_params.h"
#include "vapora_shader.h"

namespace vapora {

using namespace cinema;

namespace {

// The fields stand in the order of a band's five ids, which WriteDefaults relies on when it writes
// them at offsets 0 to 4.
struct BandDefaults {
  Bool enable;
  Float value;
  Float width;
  Float blend;
  Float falloff;
};

// Bands 1 and 2 start on. At scale 1 half of each width adds to the radius, so band 1 ends at
// 0.075 and band 2 at 0.125.
constexpr BandDefaults kBandDefaults[4] = {
    {true, 1.0, 0.15, 1.0, 1.0},
    {true, 0.2, 0.1, 1.0, 0.55},
    {false, 0.8, 0.2, 1.0, 1.0},
    {false, 0.2, 0.2, 1.0, 1.0},
};

// The default gradient's knots; every knot has brightness 1, bias 0.5 and
// smooth interpolation.
struct KnotDefaults {
  Float r;
  Float g;
  Float b;
  Float pos;
};

// Positions rise from 0 to 1 in steps of 0.25, which covers the whole range that Output clamps its
// gradient position to.
constexpr KnotDefaults kDefaultKnots[5] = {
    {0.098, 0.0, 0.42, 0.0}, {0.52, 0.04, 0.47, 0.25}, {0.14, 0.39, 0.86, 0.5},
    {0.75, 0.5, 0.55, 0.75}, {0.59, 0.3, 0.83, 1.0},
};

void WriteDefaults(BaseContainer& data) {
  for (Int32 n = 0; n < 4; ++n) {
    // For n = 2 this is the id of band 1's switch plus 10, the switch of band 3. BuildBandTable
    // reads the same layout, so the two must change together.
    const Int32 base = VAPORA_BAND1_ENABLE + 5 * n;
    const BandDefaults& band = kBandDefaults[n];
    data.SetBool(base, band.enable);
    data.SetFloat(base + 1, band.value);
    data.SetFloat(base + 2, band.width);
    data.SetFloat(base + 3, band.blend);
    data.SetFloat(base + 4, band.falloff);
  }

  data.SetFloat(VAPORA_SCALE, 1.0);
  data.SetFloat(VAPORA_OFFSET_U, 0.0);
  data.SetFloat(VAPORA_OFFSET_V, 0.0);
  data.SetFloat(VAPORA_ROTATION, 0.0);

  data.SetFloat(VAPORA_NOISE_STRENGTH, 0.2);
  data.SetFloat(VAPORA_NOISE_CHILD_1002, 2.0);
  data.SetInt32(VAPORA_NOISE_CHILD_1024, 665);
  data.SetInt32(VAPORA_NOISE_CHILD_1001, 2008);
  data.SetFloat(VAPORA_NOISE_STRENGTH_U, 1.0);
  data.SetFloat(VAPORA_NOISE_STRENGTH_V, 1.0);

  data.SetBool(VAPORA_MATERIAL_2004_OFF, true);
  data.SetInt32(VAPORA_ASPECT_MODE, VAPORA_ASPECT_MODE_NONE);
  data.SetFloat(VAPORA_ASPECT, 1.0);
  data.SetFloat(VAPORA_ALPHA_GAIN, 1.0);

  // These four ask for no change: contrast 0 gives a factor of 1, saturation 0 adds nothing, and
  // power 1 returns its input.
  data.SetFloat(VAPORA_GRADE_OFFSET, 0.0);
  data.SetFloat(VAPORA_GRADE_CONTRAST, 0.0);
  data.SetFloat(VAPORA_GRADE_SATURATION, 0.0);
  data.SetFloat(VAPORA_GRADE_POWER, 1.0);
  data.SetInt32(VAPORA_GRADIENT_MODE, VAPORA_GRADIENT_MODE_BANDS);
  data.SetFloat(VAPORA_GRADIENT_OFFSET, 0.0);
}

// If the gradient cannot be allocated the container is left without one, and the node then renders
// black until a gradient is set.
void WriteDefaultGradient(BaseContainer& data) {
  Gradient* gradient = Gradient::Alloc();
  if (gradient == nullptr) {
    return;
  }
  gradient->SetData(kGradientSetting1002, GeData(Int32(0)));
  for (const KnotDefaults& k : kDefaultKnots) {
    maxon::GradientKnot knot;
    knot.col = maxon::Color(k.r, k.g, k.b);
    knot.brightness = 1.0;
    knot.pos = k.pos;
    knot.bias = 0.5;
    knot.index = 0;
    knot.interpolation = maxon::GRADIENT_INTERPOLATION_TYPE::SMOOTHKNOT;
    gradient->InsertKnot(knot);
  }
  {
    // The inner block ends the life of this value before the gradient it was made from is freed.
    const GeData value(*gradient, CUSTOMDATATYPE_GRADIENT);
    data.SetData(VAPORA_GRADIENT, value);
  }
  // The container keeps its own copy.
  Gradient::Free(gradient);
}

void SetChildParameter(BaseShader* child, Int32 id, const GeData& value) {
  child->SetParameter(CreateDescID(DescLevel(id)), value, DESCFLAGS_SET::NONE);
}

}  // namespace

NodeData* VaporaShader::Alloc() {
  return NewObjClear(VaporaShader);
}

VaporaShader::~VaporaShader() {
  // The noise child is released by Free alone.
  bands.Reset();
  gradientRenderData = maxon::GradientRenderData();
}

// A copy gets the same defaults and its own child: the host copies only the
// parameters into it afterwards, never the private fields.
Bool VaporaShader::Init(GeListNode* node, Bool) {
  BaseContainer* data = static_cast<BaseList2D*>(node)->GetDataInstance();
  if (data != nullptr) {
    WriteDefaults(*data);
    WriteDefaultGradient(*data);
  }

  childPreparations = 0;
  // A second Init on the same object keeps the child it has instead of allocating another and
  // losing the first.
  if (!childCreated) {
    noiseChild = BaseShader::Alloc(kNoiseShaderType);
    if (noiseChild != nullptr) {
      // Holds only until a render: InitRender writes the node's own setting over it, 2.0 by
      // default. The same goes for 1001 and 1024.
      SetChildParameter(noiseChild, kNoiseParam1002, GeData(Float(3.0)));
      // InitRender does not write this parameter, so the value set here is the one the child
      // renders with.
      SetChildParameter(noiseChild, kNoiseParam1022, GeData(Int32(2099)));
      SetChildParameter(noiseChild, kNoiseParam1001, GeData(Int32(2008)));
      SetChildParameter(noiseChild, kNoiseParam1024, GeData(Int32(665)));
    }
    // Also on failure: a node whose child could not be made does not retry.
    childCreated = true;
  }
  // A missing child does not fail the node: BandProfile then leaves the position undistorted.
  return true;
}

void VaporaShader::Free(GeListNode*) {
  if (noiseChild != nullptr) {
    BaseShader::Free(noiseChild);
    // Lets a later Init on this object make a new child.
    childCreated = false;
  }
}

}  // namespace vapora
