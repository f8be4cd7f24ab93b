/* stb's PNG reader and its deflate, compiled once for the portable codecs.
 * Only PNG is decoded, so a file of another format is never taken for one. */
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image.h>
#include <stb_image_write.h>
