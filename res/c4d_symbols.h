// Ids of the plug-in's global strings (strings_*/c4d_strings.str).
enum {
  IDS_VAPORA = 20000,  // the shader's display name

  _DUMMY_ELEMENT_
};
