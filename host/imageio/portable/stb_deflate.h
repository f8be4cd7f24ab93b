// stb's zlib compressor, which stb_image_write.h declares only inside its
// implementation. The result is freed with free().
#pragma once

extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len,
                                             int quality);
