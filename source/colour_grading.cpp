#include "colour_grading.h"

#include <cmath>

namespace vapora {

namespace {

// These decide ties and not-a-number: a NaN p yields q, a NaN q yields q.
double Max(double p, double q) {
  return p > q ? p : q;
}
double Min(double p, double q) {
  return p < q ? p : q;
}

// pow is skipped only where the result is bit for bit the same.
double Power(double x, double p) {
  if (p == 1.0) {
    return x;
  }
  if (p == 0.0) {
    return 1.0;
  }
  return std::pow(x, p);
}

// The conversions themselves, inline so that the grading of every sample
// keeps its colour in registers.
inline Hsv ToHsv(const Rgb& c) {
  const double hi = Max(c.b, Max(c.g, c.r));
  const double lo = Min(c.b, Min(c.g, c.r));
  if (!(hi > 0.0)) {
    return Hsv{0.0, 0.0, 0.0};
  }

  const double s = 1.0 - (lo / hi);
  if (s < 0.001) {
    // A nearly grey colour keeps its smallest component as its value.
    return Hsv{0.0, 0.0, lo};
  }

  const double delta = hi - lo;
  const double d = delta != 0.0 ? 1.0 / delta : 0.0;
  double h;
  if (c.r == hi) {
    h = (c.g - c.b) * d;
  } else if (c.g == hi) {
    h = ((c.b - c.r) * d) + 2.0;
  } else {
    h = ((c.r - c.g) * d) + 4.0;
  }
  h = h / 6.0;
  if (h < 0.0) {
    h = h + 1.0;
  }
  return Hsv{h, s, hi};
}

inline Rgb ToRgb(const Hsv& c) {
  const double v = c.v;
  if (c.s < 0.001) {
    return Rgb{v, v, v};
  }

  const double hue = (c.h == 1.0 ? 0.0 : c.h) * 6.0;
  const double sector = std::floor(hue);
  const double f = hue - sector;
  const double p = (1.0 - c.s) * v;
  const double q = (1.0 - (f * c.s)) * v;
  const double t = (1.0 - ((1.0 - f) * c.s)) * v;

  // Converting a NaN, infinite or huge floor to int is undefined; such a hue
  // falls into the same branch as any sector outside 0 to 5.
  const int i = (sector >= 0.0 && sector <= 5.0) ? static_cast<int>(sector) : -1;
  switch (i) {
    case 0:
      return Rgb{v, t, p};
    case 1:
      return Rgb{q, v, p};
    case 2:
      return Rgb{p, v, t};
    case 3:
      return Rgb{p, q, v};
    case 4:
      return Rgb{t, p, v};
    case 5:
      return Rgb{v, p, q};
    default:
      return Rgb{v, t, p};
  }
}

}  // namespace

Rgb GradeColour(const Rgb& k, double gradeOffset, double gradeContrast, double gradeSaturation,
                double gradePower) {
  const double m = 1.0 + gradeContrast;
  const Rgb contrasted{(((k.r - 0.5) * m) + 0.5) + gradeOffset,
                       (((k.g - 0.5) * m) + 0.5) + gradeOffset,
                       (((k.b - 0.5) * m) + 0.5) + gradeOffset};

  const Hsv hsv = ToHsv(contrasted);
  double s = (hsv.s * gradeSaturation) + hsv.s;
  if (s < 0.0) {
    s = 0.0;
  }
  if (s > 1.0) {
    s = 1.0;
  }

  const Rgb graded = ToRgb(Hsv{hsv.h, s, hsv.v});
  return Rgb{Power(graded.r, gradePower), Power(graded.g, gradePower), Power(graded.b, gradePower)};
}

Hsv RgbToHsv(const Rgb& c) {
  return ToHsv(c);
}

Rgb HsvToRgb(const Hsv& c) {
  return ToRgb(c);
}

}  // namespace vapora
