// Ids of the plug-in's global strings (strings_*/c4d_strings.str).
enum {
  IDS_VAPORA = 20000,           // the shader's display name
  IDS_BAND_VALUE_COLOR_OFFSET,  // a band value's label while the gradient follows the bands
  IDS_BAND_VALUE_BRIGHTNESS,    // a band value's label in every other gradient mode

  _DUMMY_ELEMENT_
};
