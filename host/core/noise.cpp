#include "core/noise.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vh::noise {
namespace {

double Fade(double t) {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double t, double a, double b) {
  return a + t * (b - a);
}

// d, or -d when flip is 1: the sign bit alone changes, exactly as negation.
double FlipSign(std::uint64_t flip, double d) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(d) ^ (flip << 63));
}

// The twelve cube-edge directions, picked by the low four bits of the hash h:
// u is x for h < 8, else y; v is y for h < 4, x for 12 and 14, else z; bits 0
// and 1 of h negate u and v. Looked up rather than branched on, since the
// hashes of neighbouring cells are random and would defeat prediction.
constexpr std::uint8_t kGradU[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::uint8_t kGradV[16] = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 0, 2};

inline double Grad(int hash, double x, double y, double z) {
  const auto h = static_cast<unsigned>(hash & 15);
  const double c[3] = {x, y, z};
  return FlipSign(h & 1u, c[kGradU[h]]) + FlipSign((h >> 1) & 1u, c[kGradV[h]]);
}

std::uint64_t SplitMix(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Beyond this the lattice cell cannot be told apart in 64-bit floats.
constexpr double kLatticeLimit = 4503599627370496.0;  // 2^52

// Octaves start from different places so that they do not all vanish at
// the same lattice points.
constexpr double kOctaveShift[3] = {17.31, 5.79, 11.13};

}  // namespace

void GradientNoise::build(std::int32_t seed) {
  for (int i = 0; i < 256; ++i) {
    perm_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
  std::uint64_t state = static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed));
  for (int i = 255; i > 0; --i) {
    const auto j = static_cast<std::size_t>(SplitMix(state) % static_cast<std::uint64_t>(i + 1));
    std::swap(perm_[static_cast<std::size_t>(i)], perm_[j]);
  }
  std::copy(perm_.begin(), perm_.begin() + 256, perm_.begin() + 256);
}

double GradientNoise::evaluate(double x, double y, double z) const {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const double fz = std::floor(z);
  if (!(std::fabs(fx) < kLatticeLimit && std::fabs(fy) < kLatticeLimit &&
        std::fabs(fz) < kLatticeLimit)) {
    return 0.0;
  }
  const int X = static_cast<int>(static_cast<std::int64_t>(fx) & 255);
  const int Y = static_cast<int>(static_cast<std::int64_t>(fy) & 255);
  const int Z = static_cast<int>(static_cast<std::int64_t>(fz) & 255);
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = Fade(x);
  const double v = Fade(y);
  const double w = Fade(z);
  const std::uint8_t* p = perm_.data();
  const int A = p[X] + Y;
  const int AA = p[A] + Z;
  const int AB = p[A + 1] + Z;
  const int B = p[X + 1] + Y;
  const int BA = p[B] + Z;
  const int BB = p[B + 1] + Z;
  return Lerp(
      w,
      Lerp(v, Lerp(u, Grad(p[AA], x, y, z), Grad(p[BA], x - 1, y, z)),
           Lerp(u, Grad(p[AB], x, y - 1, z), Grad(p[BB], x - 1, y - 1, z))),
      Lerp(v, Lerp(u, Grad(p[AA + 1], x, y, z - 1), Grad(p[BA + 1], x - 1, y, z - 1)),
           Lerp(u, Grad(p[AB + 1], x, y - 1, z - 1), Grad(p[BB + 1], x - 1, y - 1, z - 1))));
}

double Fractal(const GradientNoise& noise, const Settings& settings, const VhVector& p) {
  double octaves = settings.octaves;
  if (!(octaves >= 1.0)) {
    octaves = 1.0;
  }
  octaves = std::min(octaves, static_cast<double>(kMaxOctaves));
  const int whole = static_cast<int>(octaves);
  const double fraction = octaves - whole;
  const bool turbulence = settings.type == kTypeTurbulence;

  double sum = 0.0;
  double weight = 0.0;
  double amplitude = 1.0;
  double frequency = settings.frequency;
  const int count = fraction > 0.0 ? whole + 1 : whole;
  for (int i = 0; i < count; ++i) {
    const double share = i < whole ? amplitude : amplitude * fraction;
    const double shift = static_cast<double>(i);
    double n = noise.evaluate(p.x * frequency + shift * kOctaveShift[0],
                              p.y * frequency + shift * kOctaveShift[1],
                              p.z * frequency + shift * kOctaveShift[2]);
    if (turbulence) {
      n = std::fabs(n);
    }
    sum += share * n;
    weight += share;
    amplitude *= 0.5;
    frequency *= 2.0;
  }
  double grey = sum / weight;
  if (!turbulence) {
    grey = 0.5 + 0.5 * grey;
  }
  if (!(grey >= 0.0)) {
    return 0.0;
  }
  return std::min(grey, 1.0);
}

}  // namespace vh::noise
