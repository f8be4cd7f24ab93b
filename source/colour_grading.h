// The final grading of every sample: contrast and offset, saturation through
// the hexcone HSV model, and a power. Pure functions on plain doubles, free of
// any host type.
#pragma once

namespace vapora {

struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};

// h in [0, 1) for one turn of the colour circle; s exceeds 1 when a
// component is negative.
struct Hsv {
  double h = 0.0;
  double s = 0.0;
  double v = 0.0;
};

Rgb GradeColour(const Rgb& k, double gradeOffset, double gradeContrast, double gradeSaturation,
                double gradePower);
Hsv RgbToHsv(const Rgb& c);
Rgb HsvToRgb(const Hsv& c);

}  // namespace vapora
