# Stand-ins for libpng, OpenEXR and FreeType on systems that lack them (the
# Windows and arm64 cross builds): Debian's header-only stb (libstb-dev) for
# PNG and for the labels' TrueType face, and an OpenEXR codec that refuses
# with one clear line.
find_path(VAPORA_STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT VAPORA_STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb_image.h not found in /usr/include/stb: install libstb-dev (scripts/setup --cross)")
endif()

# Replaces `sources_regex` matches among the target's sources by `replacements`
# and compiles the stb implementation file `stb_file` without warnings (third-
# party code: its warnings are not ours to fix).
function(_vapora_swap_sources target sources_regex stb_file)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "${sources_regex}")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources} ${ARGN} ${stb_file})
  # Only the stb folder, never the build machine's /usr/include.
  target_include_directories(${target} SYSTEM PRIVATE ${VAPORA_STB_INCLUDE_DIR})
  set_source_files_properties(${stb_file} PROPERTIES COMPILE_OPTIONS -w)
endfunction()

function(vapora_use_portable_codecs target)
  set(dir ${PROJECT_SOURCE_DIR}/host/imageio/portable)
  _vapora_swap_sources(${target} "/imageio/(png|exr)_(codec|encoder|zip_writer)\\.cpp$" ${dir}/stb_library.c
                       ${dir}/png_codec.cpp ${dir}/exr_codec.cpp)
endfunction()

function(vapora_use_portable_labels target)
  set(dir ${PROJECT_SOURCE_DIR}/host/command/portable)
  _vapora_swap_sources(${target} "/command/text_label\\.cpp$" ${dir}/stb_truetype_library.c
                       ${dir}/text_label.cpp)
endfunction()
