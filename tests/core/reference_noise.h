// The host's noise in its plainest form: the documented algorithm written
// the textbook way, one octave after another and the corner gradients picked
// by branches. The host's own sample is restructured for speed and must give
// exactly these bits.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace reference {

// The seed fixes the permutation table in the constructor; after that everything is const. The
// order of the arithmetic is part of the contract, since regrouping a sum or product can change
// the last bits.
class Noise {
 public:
  explicit Noise(std::int32_t seed) {
    for (int i = 0; i < 256; ++i) {
      perm_[static_cast<std::size_t>(i)] = i;
    }
    // Going through 32 unsigned bits keeps a negative seed from being sign-extended: -7 becomes
    // 4294967289.
    std::uint64_t state = static_cast<std::uint32_t>(seed);
    // Swaps each entry with one at index 0 to i, so the table stays a permutation of 0 to 255
    // whatever the seed.
    for (int i = 255; i > 0; --i) {
      state += 0x9E3779B97F4A7C15ULL;
      std::uint64_t z = state;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      z = z ^ (z >> 31);
      std::swap(perm_[static_cast<std::size_t>(i)],
                perm_[static_cast<std::size_t>(z % static_cast<std::uint64_t>(i + 1))]);
    }
    // A second copy saves wrapping the index: the largest sum is 255 + 255 + 1 = 511, the last
    // entry.
    for (int i = 0; i < 256; ++i) {
      perm_[static_cast<std::size_t>(i + 256)] = perm_[static_cast<std::size_t>(i)];
    }
  }

  double Lattice(double x, double y, double z) const {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    const double limit = 4503599627370496.0;
    // Written as a negation so that NaN, which fails every comparison, is caught as well. The
    // limit also keeps the integer casts below in range.
    if (!(std::fabs(fx) < limit && std::fabs(fy) < limit && std::fabs(fz) < limit)) {
      return 0.0;
    }
    // The mask wraps negative cells too, so cell -1 uses entry 255 and the pattern repeats every
    // 256 cells.
    const int X = static_cast<int>(static_cast<std::int64_t>(fx) & 255);
    const int Y = static_cast<int>(static_cast<std::int64_t>(fy) & 255);
    const int Z = static_cast<int>(static_cast<std::int64_t>(fz) & 255);
    // What remains is the position inside the cell, from 0 to 1. A tiny negative such as -4.9e-324
    // lies in cell -1 and rounds to exactly 1.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = Fade(x);
    const double v = Fade(y);
    const double w = Fade(z);
    const int A = P(X) + Y;
    const int AA = P(A) + Z;
    const int AB = P(A + 1) + Z;
    const int B = P(X + 1) + Y;
    const int BA = P(B) + Z;
    const int BB = P(B + 1) + Z;
    // Blends the eight corners along x, then y, then z.
    return Lerp(
        w,
        Lerp(v, Lerp(u, Grad(P(AA), x, y, z), Grad(P(BA), x - 1, y, z)),
             Lerp(u, Grad(P(AB), x, y - 1, z), Grad(P(BB), x - 1, y - 1, z))),
        Lerp(v, Lerp(u, Grad(P(AA + 1), x, y, z - 1), Grad(P(BA + 1), x - 1, y, z - 1)),
             Lerp(u, Grad(P(AB + 1), x, y - 1, z - 1), Grad(P(BB + 1), x - 1, y - 1, z - 1))));
  }

  // type 2010 turbulence, anything else fBm; octaves and frequency as the
  // shader's parameters hold them.
  double Grey(std::int32_t type, double octaves, double frequency, double px, double py,
              double pz) const {
    // The negated test also raises NaN to one octave.
    if (!(octaves >= 1.0)) {
      octaves = 1.0;
    }
    // Has to precede the cast to int, which is undefined for values too large for it.
    octaves = std::min(octaves, 16.0);
    const int whole = static_cast<int>(octaves);
    const double fraction = octaves - whole;
    const bool turbulence = type == 2010;
    double sum = 0.0;
    double weight = 0.0;
    double amplitude = 1.0;
    // 2.5 octaves give whole = 2 and count = 3, with shares 1, 0.5 and 0.25 * 0.5 = 0.125, so the
    // weight is 1.625.
    const int count = fraction > 0.0 ? whole + 1 : whole;
    for (int i = 0; i < count; ++i) {
      const double share = i < whole ? amplitude : amplitude * fraction;
      // Moves each octave by its own offset, so their lattice points, where the noise is 0, do not
      // all meet at the origin.
      const double shift = static_cast<double>(i);
      double n = Lattice(px * frequency + shift * 17.31, py * frequency + shift * 5.79,
                         pz * frequency + shift * 11.13);
      if (turbulence) {
        n = std::fabs(n);
      }
      sum += share * n;
      weight += share;
      amplitude *= 0.5;
      frequency *= 2.0;
    }
    // The weight is at least 1, because the first octave always counts in full.
    double grey = sum / weight;
    if (!turbulence) {
      grey = 0.5 + 0.5 * grey;
    }
    // Catches negative values and NaN together, so a frequency that is not a number still gives a
    // grey in range.
    if (!(grey >= 0.0)) {
      return 0.0;
    }
    return std::min(grey, 1.0);
  }

 private:
  // Runs from 0 at t = 0 through 0.5 at 0.5 to 1 at 1, and is flat at both ends, so neighbouring
  // cells join smoothly.
  static double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }
  static double Lerp(double t, double a, double b) { return a + t * (b - a); }
  // The low four bits choose two of the coordinates and their signs. Hash 12, for example, takes y
  // and x, both positive, and gives y + x.
  static double Grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
  }
  int P(int i) const { return perm_[static_cast<std::size_t>(i)]; }

  std::array<int, 512> perm_{};
};

}  // namespace reference
