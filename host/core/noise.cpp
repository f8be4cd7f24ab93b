#include "core/noise.h"

#include <algorithm>
#include <cmath>

namespace vh::noise {
namespace {

double Fade(double t) {
  return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double Lerp(double t, double a, double b) {
  return a + t * (b - a);
}

// The twelve cube-edge directions, picked by the low four bits of the hash h:
// u is x for h < 8, else y; v is y for h < 4, x for 12 and 14, else z; bits 0
// and 1 of h negate u and v.
constexpr std::uint8_t kGradU[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
constexpr std::uint8_t kGradV[16] = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 0, 2};

// A corner's gradient is the sum of two of the cell's coordinates, each
// measured from that corner and perhaps negated. An evaluation lays out the
// twelve values once (x, y, z from the near corner, the same from the far
// one, then all six negated); this says, for each of the eight corners (bit 0
// set: the corner at X + 1, bit 1: Y + 1, bit 2: Z + 1) and each hash, which
// two of them to add. Looked up rather than branched on, since the hashes of
// neighbouring cells are random and would defeat prediction.
GradientNoise::Pick PickFor(int corner, int hash) {
  const int h = hash & 15;
  const auto at = [corner](int axis, int negate) {
    return static_cast<std::uint8_t>(axis + 3 * ((corner >> axis) & 1) + 6 * negate);
  };
  return {at(kGradU[h], h & 1), at(kGradV[h], (h >> 1) & 1)};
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
  for (int pair = 0; pair < 4; ++pair) {
    for (std::size_t i = 0; i < corners_[0].size(); ++i) {
      corners_[static_cast<std::size_t>(pair)][i] = {PickFor(pair, perm_[i]),
                                                     PickFor(pair + 4, perm_[i + 1])};
    }
  }
}

const GradientNoise& SeedZeroLattice() {
  static const GradientNoise lattice(0);
  return lattice;
}

const Octaves& NoOctaves() {
  static const Octaves none{};
  return none;
}

double GradientNoise::evaluate(double x, double y, double z) const {
  return at(x, y, z);
}

double GradientNoise::at(double x, double y, double z) const {
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const double fz = std::floor(z);
  if (!(std::fabs(fx) < kLatticeLimit && std::fabs(fy) < kLatticeLimit &&
        std::fabs(fz) < kLatticeLimit)) {
    return 0.0;
  }
  // Unsigned from here on, so that no index needs widening.
  const auto X = static_cast<unsigned>(static_cast<std::int64_t>(fx) & 255);
  const auto Y = static_cast<unsigned>(static_cast<std::int64_t>(fy) & 255);
  const auto Z = static_cast<unsigned>(static_cast<std::int64_t>(fz) & 255);
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = Fade(x);
  const double v = Fade(y);
  const double w = Fade(z);
  const double c[12] = {x, y, z, x - 1, y - 1, z - 1, -x, -y, -z, -(x - 1), -(y - 1), -(z - 1)};
  const auto grad = [&c](Pick pick) { return c[pick.u] + c[pick.v]; };
  const std::uint8_t* p = perm_.data();
  const unsigned A = p[X] + Y;
  const unsigned B = p[X + 1] + Y;
  const CornerPair& aa = corners_[0][p[A] + Z];
  const CornerPair& ba = corners_[1][p[B] + Z];
  const CornerPair& ab = corners_[2][p[A + 1] + Z];
  const CornerPair& bb = corners_[3][p[B + 1] + Z];
  return Lerp(
      w, Lerp(v, Lerp(u, grad(aa.nearZ), grad(ba.nearZ)), Lerp(u, grad(ab.nearZ), grad(bb.nearZ))),
      Lerp(v, Lerp(u, grad(aa.farZ), grad(ba.farZ)), Lerp(u, grad(ab.farZ), grad(bb.farZ))));
}

Octaves PlanOctaves(const Settings& settings) {
  double octaves = settings.octaves;
  if (!(octaves >= 1.0)) {
    octaves = 1.0;
  }
  octaves = std::min(octaves, static_cast<double>(kMaxOctaves));
  const int whole = static_cast<int>(octaves);
  const double fraction = octaves - whole;

  Octaves plan;
  plan.turbulence = settings.type == kTypeTurbulence;
  plan.count = fraction > 0.0 ? whole + 1 : whole;
  double amplitude = 1.0;
  double frequency = settings.frequency;
  for (int i = 0; i < plan.count; ++i) {
    Octaves::Octave& octave = plan.octave[static_cast<std::size_t>(i)];
    const double shift = static_cast<double>(i);
    octave.frequency = frequency;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      octave.shift[axis] = shift * kOctaveShift[axis];
    }
    octave.share = i < whole ? amplitude : amplitude * fraction;
    plan.weight += octave.share;
    amplitude *= 0.5;
    frequency *= 2.0;
  }
  return plan;
}

double Fractal(const GradientNoise& noise, const Octaves& plan, const VhVector& p) {
  double sum = 0.0;
  for (int i = 0; i < plan.count; ++i) {
    const Octaves::Octave& octave = plan.octave[static_cast<std::size_t>(i)];
    double n =
        noise.at(p.x * octave.frequency + octave.shift[0], p.y * octave.frequency + octave.shift[1],
                 p.z * octave.frequency + octave.shift[2]);
    if (plan.turbulence) {
      n = std::fabs(n);
    }
    sum += octave.share * n;
  }
  double grey = sum / plan.weight;
  if (!plan.turbulence) {
    grey = 0.5 + 0.5 * grey;
  }
  if (!(grey >= 0.0)) {
    return 0.0;
  }
  return std::min(grey, 1.0);
}

void SampleGrey(const GradientNoise& noise, const Octaves& octaves, const VhVector& p,
                VhVector& colour) {
  const double grey = Fractal(noise, octaves, p);
  colour = VhVector{grey, grey, grey};
}

}  // namespace vh::noise
