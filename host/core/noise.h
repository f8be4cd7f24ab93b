// The host's noise shader's pattern: seeded 3-D gradient noise in the style
// of improved Perlin noise (quintic fade, twelve edge gradients, a 256-entry
// permutation), summed over fractal octaves into a grey value in [0, 1].
//
// Parameters of the noise shader's container:
//   1001 noise type (Int32): 2008 fBm, signed octaves mapped to [0, 1]
//        (0.5 + 0.5 * sum / weight), the default; 2010 turbulence, the
//        weighted mean of the absolute octaves. Any other type acts as 2008.
//   1002 octaves (Float, default 3): clamped to 1 .. 16; the whole part gives
//        the full octaves, the fraction blends in one more octave with that
//        weight. Each octave doubles the frequency and halves the amplitude.
//   1003 frequency (Float, default 4): lattice cells per unit of the point,
//        so the unit UV square shows about four features across.
//   1022 space (Int32, default 2099 UV): the stand-in host has only the
//        per-sample point, so every space samples the record's point p
//        (u, v, w) as given.
//   1024 seed (Int32, default 0): picks the permutation.
// Arithmetic is 64-bit in a fixed order and uses floor only, so a seed and a
// point give the same grey value on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host_abi.h"

namespace vh::noise {

inline constexpr std::int32_t kParamType = 1001;
inline constexpr std::int32_t kParamOctaves = 1002;
inline constexpr std::int32_t kParamFrequency = 1003;
inline constexpr std::int32_t kParamSpace = 1022;
inline constexpr std::int32_t kParamSeed = 1024;
inline constexpr std::size_t kParameterCount = 5;  // the entries a new noise shader holds

inline constexpr std::int32_t kTypeFbm = 2008;
inline constexpr std::int32_t kTypeTurbulence = 2010;
inline constexpr std::int32_t kSpaceUv = 2099;

inline constexpr double kDefaultOctaves = 3.0;
inline constexpr double kDefaultFrequency = 4.0;
inline constexpr std::int32_t kMaxOctaves = 16;

struct Octaves;

// One seeded lattice. Building it is the only work that depends on the seed;
// evaluation neither allocates nor writes.
class GradientNoise {
 public:
  explicit GradientNoise(std::int32_t seed = 0) { build(seed); }
  void build(std::int32_t seed);
  // Signed noise, about -1 .. 1; 0 at every lattice point; 0 for a point
  // too far out to have a lattice cell.
  double evaluate(double x, double y, double z) const;

  // Which two of an evaluation's twelve coordinate values make a corner's
  // gradient: indices into them, u's and v's.
  struct Pick {
    std::uint8_t u;
    std::uint8_t v;
  };
  // The gradients of the corners at Z and Z + 1 that share X and Y, found
  // with one load: the permutation's last step and the pick in one table.
  struct CornerPair {
    Pick nearZ;
    Pick farZ;
  };

 private:
  friend double Fractal(const GradientNoise&, const Octaves&, const VhVector&);
  // evaluate's body, inlined into each octave of a sample.
  [[gnu::always_inline]] inline double at(double x, double y, double z) const;

  std::array<std::uint8_t, 512> perm_{};  // the permutation, twice
  // By the corner's X and Y offsets (bit 0: X + 1, bit 1: Y + 1) and by the
  // index into the permutation that its X, Y and Z give.
  std::array<std::array<CornerPair, 511>, 4> corners_{};
};

// The lattice of seed 0, built once for the whole process: every noise shader
// of that seed samples it, and an unprepared one too.
const GradientNoise& SeedZeroLattice();

// What the shader samples with, read from its container at render time.
struct Settings {
  std::int32_t type = kTypeFbm;
  double octaves = kDefaultOctaves;
  double frequency = kDefaultFrequency;
  std::int32_t space = kSpaceUv;
  std::int32_t seed = 0;
};

// The octaves that settings give, worked out once per render preparation:
// each octave's frequency, its offset and its share of the sum.
struct Octaves {
  struct Octave {
    double frequency;
    double shift[3];
    double share;
  };
  std::array<Octave, kMaxOctaves> octave{};
  int count = 0;
  double weight = 0.0;  // the shares' sum
  bool turbulence = false;
};
Octaves PlanOctaves(const Settings& settings);
// What a noise shader never prepared samples with: no octave.
const Octaves& NoOctaves();

// Grey value in [0, 1] at p.
double Fractal(const GradientNoise& noise, const Octaves& octaves, const VhVector& p);
// The same as the shader's colour: the grey in all three components.
void SampleGrey(const GradientNoise& noise, const Octaves& octaves, const VhVector& p,
                VhVector& colour);

}  // namespace vh::noise
