#include <cmath>

#include "vapora_shader.h"

namespace vapora {

using cinema::ChannelData;
using cinema::Int;

void VaporaShader::BuildBandPasses() {
  const Int count = bands.GetCount();
  initialValue = count > 0 ? bands[0].value : 0.0;
  bandPassCount = 0;
  for (Int i = 1; i < count && bandPassCount < kMaxBandPasses; ++i) {
    const BandRecord& band = bands[i];
    const BandRecord& previous = bands[i - 1];
    const Float e = band.outerRadius;
    const Float pr = previous.outerRadius;
    BandPass& pass = bandPasses[bandPassCount];
    bandPassCount = bandPassCount + 1;
    pass.outer = e;
    pass.inner = pr;

    // The fade beyond the outer radius.
    const Float length = (i == count - 1) ? (0.5 * scale) : bands[i + 1].outerRadius;
    Float f = (length * band.falloff) + e;
    if (f <= e) {
      f = e + 0.001;
    }
    const Float fadeK = 1.0 / (f - e);
    pass.fadeBase = 1.0 - (fadeK * f);
    pass.fadeSlope = fadeK;
    pass.fadeDrop = initialValue - band.value;
    pass.value = band.value;

    // The ramp inside the band.
    const Float s = (((e - pr) * band.rampStart) + pr) - 0.0001;
    const Float rampK = 1.0 / (e - s);
    pass.rampBase = 1.0 - (rampK * e);
    pass.rampSlope = rampK;
    pass.rampRise = band.value - previous.value;
    pass.previousValue = previous.value;
  }
}

Float VaporaShader::BandValue(Float dist) const {
  // Also rejects a distance that is not a number.
  if (!(dist <= 0.5)) {
    return initialValue;
  }
  // The fades are written first and the ramps after them, each in ascending
  // order, and the last write wins: so the result is the last ramp that holds
  // the distance, else the last fade that does.
  for (Int32 i = bandPassCount - 1; i >= 0; --i) {
    const BandPass& pass = bandPasses[i];
    if (dist < pass.outer && dist >= pass.inner) {
      const Float t = pass.rampBase + (pass.rampSlope * dist);
      return (t * pass.rampRise) + pass.previousValue;
    }
  }
  for (Int32 i = bandPassCount - 1; i >= 0; --i) {
    const BandPass& pass = bandPasses[i];
    if (dist >= pass.outer) {
      const Float t = pass.fadeBase + (pass.fadeSlope * dist);
      return (t * pass.fadeDrop) + pass.value;
    }
  }
  return initialValue;
}

Vector VaporaShader::BandProfile(Vector p, ChannelData* cd) const {
  Float x = p.x;
  Float y = p.y;
  if (noiseChild != nullptr) {
    cd->p = p;
    const Vector n = noiseChild->Sample(cd);
    y = (noiseFactorV * (n.y - p.y)) + p.y;
    x = (noiseFactorU * (n.x - p.x)) + p.x;
  }

  const Float dy = 0.5 - y;
  const Float dx = 0.5 - x;
  const Float dz = 0.0 - p.z;
  const Float dist = std::sqrt(((dy * dy) + (dx * dx)) + (dz * dz));
  const Float v = BandValue(dist);
  return Vector(v, v, v);
}

}  // namespace vapora
