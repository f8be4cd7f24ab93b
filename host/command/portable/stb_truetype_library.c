/* stb's TrueType rasteriser, compiled once for the portable labels. */
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
