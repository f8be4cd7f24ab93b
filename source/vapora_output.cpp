/*
 * Turns one sample position into a colour, using only what InitRender prepared: the position is
 * transformed, BandProfile gives a brightness, the gradient gives a colour, and grading finishes
 * it. No field is written here.
 */
#include <cmath>

#include "colour_grading.h"
#include "vapora_params.h"
#include "vapora_shader.h"

namespace vapora {

using namespace cinema;

Vector VaporaShader::Output(BaseShader*, ChannelData* cd) {
  // Copied before use, because BandProfile overwrites cd->p when there is a noise child.
  const Vector uvw = cd->p;
  // Centres the coordinates so that the rotation turns about the middle; the transform's offset
  // adds the 0.5 back. The aspect is applied before centring, so it stretches from the edge u = 0.
  const Float a = ((uvw.x * aspect) + shiftU) - 0.5;
  const Float b = (uvw.y + shiftV) - 0.5;

  const Vector& o = transform.off;
  const Vector& a1 = transform.sqmat.v1;
  const Vector& a2 = transform.sqmat.v2;
  const Vector& a3 = transform.sqmat.v3;
  const Vector p((((a * a1.x) + o.x) + (b * a2.x)) + (uvw.z * a3.x),
                 (((a * a1.y) + o.y) + (b * a2.y)) + (uvw.z * a3.y),
                 (((a * a1.z) + o.z) + (b * a2.z)) + (uvw.z * a3.z));

  Vector g = BandProfile(p, cd);
  // Only the channel bits of the texture flags decide: the host sets others too.
  const Bool alpha = GET_TEX_CHANNEL(cd->texflag) == CHANNEL_ALPHA;
  if (alpha) {
    // In bands mode this also moves the gradient position, which is taken from g below.
    g = Vector(g.x * alphaGain, g.y * alphaGain, g.z * alphaGain);
  }

  Float t;
  if (gradientMode == VAPORA_GRADIENT_MODE_RADIAL) {
    // Uses p as transformed, without the noise: BandProfile distorts only its own copy.
    const Float dy = 0.5 - p.y;
    const Float dx = 0.5 - p.x;
    const Float dz = 0.0 - p.z;
    const Float d = std::sqrt(((dy * dy) + (dx * dx)) + (dz * dz));
    // Sends the distance 0.001 to 0 and 0.5 to 1.
    t = (d * 2.004008016032064) - 0.002004008016031955;
  } else {
    // Full brightness, 1 in each component, gives 0.99999, just short of the gradient's end.
    t = ((g.x + g.y) + g.z) * 0.33333;
  }
  t = t + gradientOffset;
  if (t < 0.0) {
    t = 0.0;
  }
  if (t > 1.0) {
    t = 1.0;
  }

  // Returns before the grading, so a grade offset cannot lift this black.
  if (!gradientReady) {
    return Vector(0.0, 0.0, 0.0);
  }
  const maxon::Color c = gradientRenderData.CalcGradientPixel(t);
  Vector k(c.r * g.x, c.g * g.y, c.b * g.z);
  if (alpha) {
    k = Vector(k.x * alphaGain, k.y * alphaGain, k.z * alphaGain);
  }

  const Rgb graded =
      GradeColour(Rgb{k.x, k.y, k.z}, gradeOffset, gradeContrast, gradeSaturation, gradePower);
  return Vector(graded.r, graded.g, graded.b);
}

}  // namespace vapora
