#include <cmath>

#include "vapora_shader.h"

Vector VaporaShader::BandProfile(Vector p, ChannelData* cd) const {
  Vector result(0.0, 0.0, 0.0);

  Float x = p.x;
  Float y = p.y;
  if (noiseChild != nullptr) {
    cd->SetPoint(p);
    const Vector n = noiseChild->Sample(cd);
    y = ((noiseStrength * noiseStrengthV) * (n.y - p.y)) + p.y;
    x = ((noiseStrength * noiseStrengthU) * (n.x - p.x)) + p.x;
  }

  const Float dy = 0.5 - y;
  const Float dx = 0.5 - x;
  const Float dz = 0.0 - p.z;
  const Float dist = std::sqrt(((dy * dy) + (dx * dx)) + (dz * dz));

  const Int32 count = bands.GetCount();
  const Float v0 = count > 0 ? bands[0].value : 0.0;
  result = Vector(v0, v0, v0);

  // Also rejects a distance that is not a number.
  if (!(dist <= 0.5)) {
    return result;
  }
  if (count <= 1) {
    return result;
  }

  // Fades beyond each band's outer radius.
  for (Int32 i = 1; i < count; ++i) {
    const BandRecord& band = bands[i];
    const Float e = band.outerRadius;
    if (!(dist >= e)) {
      continue;
    }
    const Float length = (i == count - 1) ? (0.5 * scale) : bands[i + 1].outerRadius;
    Float f = (length * band.falloff) + e;
    if (f <= e) {
      f = e + 0.001;
    }
    const Float k = 1.0 / (f - e);
    const Float t = (1.0 - (k * f)) + (k * dist);
    const Float v = (t * (v0 - band.value)) + band.value;
    result = Vector(v, v, v);
  }

  // Ramps inside the bands; these override the fades.
  for (Int32 i = 1; i < count; ++i) {
    const BandRecord& band = bands[i];
    const BandRecord& previous = bands[i - 1];
    const Float e = band.outerRadius;
    const Float pr = previous.outerRadius;
    if (!(dist < e && dist >= pr)) {
      continue;
    }
    const Float s = (((e - pr) * band.rampStart) + pr) - 0.0001;
    const Float k = 1.0 / (e - s);
    const Float t = (1.0 - (k * e)) + (k * dist);
    const Float v = (t * (band.value - previous.value)) + previous.value;
    result = Vector(v, v, v);
  }

  return result;
}
