# Image I/O for systems without libpng and OpenEXR (the Windows and arm64
# cross builds): the PNG codec over Debian's header-only stb (libstb-dev),
# and an OpenEXR codec that refuses with one clear line.
find_path(VAPORA_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT VAPORA_STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb_image.h not found in /usr/include/stb: install libstb-dev (scripts/setup --cross)")
endif()

function(vapora_use_portable_codecs target)
  set(dir ${PROJECT_SOURCE_DIR}/host/imageio/portable)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "/(png|exr)_codec\\.cpp$")
  set_property(TARGET ${target} PROPERTY SOURCES
               ${sources} ${dir}/png_codec.cpp ${dir}/exr_codec.cpp ${dir}/stb_library.c)
  # Only the stb folder, never the build machine's /usr/include.
  target_include_directories(${target} SYSTEM PRIVATE ${VAPORA_STB_INCLUDE_DIR})
  # stb is third-party code: its warnings are not ours to fix.
  set_source_files_properties(${dir}/stb_library.c PROPERTIES COMPILE_OPTIONS -w)
endfunction()
