// A yardstick for the stand-in noise: one scalar 3-D improved-Perlin sample,
// written as plainly as the algorithm goes. Not shipped; it only shows what
// one octave of gradient noise costs when nothing is added to it.
#pragma once

#include <cmath>
#include <cstdint>

namespace bench {

// The constructor shuffles a table of 0 to 255 and noise only reads it, so one instance can serve
// many calls. The seed is fixed, which gives each instance the same table.
class YardstickPerlin {
 public:
  YardstickPerlin() {
    for (int i = 0; i < 256; ++i) {
      p_[i] = i;
    }
    std::uint32_t state = 2024u;
    // Fisher-Yates from the top: j falls in 0 to i. The shift drops the low bits, which repeat
    // soonest in a generator that wraps at a power of two.
    for (int i = 255; i > 0; --i) {
      state = state * 1664525u + 1013904223u;
      const int j = static_cast<int>((state >> 8) % static_cast<std::uint32_t>(i + 1));
      const int t = p_[i];
      p_[i] = p_[j];
      p_[j] = t;
    }
    // The second copy spares noise a wrap: A is at most 255 + 255 = 510, so A + 1 still fits in
    // 512.
    for (int i = 0; i < 256; ++i) {
      p_[256 + i] = p_[i];
    }
  }

  double noise(double x, double y, double z) const {
    // The lattice repeats every 256 cells, also below zero: -0.25 floors to -1, and -1 & 255 is
    // 255.
    const int X = static_cast<int>(std::floor(x)) & 255;
    const int Y = static_cast<int>(std::floor(y)) & 255;
    const int Z = static_cast<int>(std::floor(z)) & 255;
    x -= std::floor(x);
    y -= std::floor(y);
    z -= std::floor(z);
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    const int A = p_[X] + Y;
    const int AA = p_[A] + Z;
    const int AB = p_[A + 1] + Z;
    const int B = p_[X + 1] + Y;
    const int BA = p_[B] + Z;
    const int BB = p_[B + 1] + Z;
    return lerp(
        w,
        lerp(v, lerp(u, grad(p_[AA], x, y, z), grad(p_[BA], x - 1, y, z)),
             lerp(u, grad(p_[AB], x, y - 1, z), grad(p_[BB], x - 1, y - 1, z))),
        lerp(v, lerp(u, grad(p_[AA + 1], x, y, z - 1), grad(p_[BA + 1], x - 1, y, z - 1)),
             lerp(u, grad(p_[AB + 1], x, y - 1, z - 1), grad(p_[BB + 1], x - 1, y - 1, z - 1))));
  }

 private:
  static double fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
  static double lerp(double t, double a, double b) { return a + t * (b - a); }
  // The low four hash bits choose two offsets and their signs: hash 3 gives -x - y.
  static double grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
  }

  int p_[512];
};

}  // namespace bench
