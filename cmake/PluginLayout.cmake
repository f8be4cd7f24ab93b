# The plug-in's names and link rules on each system the host runs on:
#   linux    plugins/vapora/vapora.so            (the stand-in host's own)
#   windows  plugins/vapora/vapora.xdl64         (a DLL)
#   macos    plugins/VaporaR2025/VaporaR2025.xlib (a loadable bundle)
# The layout follows the target system; VAPORA_PLUGIN_LAYOUT=macos on Linux
# lays out the macOS names with a Linux library, so that the layout and the
# signing step can be checked without a Mac.
set(VAPORA_PLUGIN_LAYOUT "" CACHE STRING "Plug-in file names: linux, windows or macos (default: the target system's)")
set(VAPORA_CODESIGN_IDENTITY "" CACHE STRING "macOS: the codesign identity that signs the plug-in (nothing is signed when empty)")
set(VAPORA_CODESIGN_PROGRAM "codesign" CACHE STRING "macOS: the codesign program")
set(VAPORA_HELP_DOCUMENT "" CACHE FILEPATH "A vaporashader.pdf made elsewhere, for builds that do not make the manual (the plug-in alone, a Mac)")

if(NOT VAPORA_PLUGIN_LAYOUT)
  if(WIN32)
    set(VAPORA_PLUGIN_LAYOUT windows)
  elseif(APPLE)
    set(VAPORA_PLUGIN_LAYOUT macos)
  else()
    set(VAPORA_PLUGIN_LAYOUT linux)
  endif()
endif()

if(VAPORA_PLUGIN_LAYOUT STREQUAL "linux")
  set(VAPORA_PLUGIN_FOLDER_NAME vapora)
  set(VAPORA_PLUGIN_BASE_NAME vapora)
  set(VAPORA_PLUGIN_SUFFIX .so)
elseif(VAPORA_PLUGIN_LAYOUT STREQUAL "windows")
  set(VAPORA_PLUGIN_FOLDER_NAME vapora)
  set(VAPORA_PLUGIN_BASE_NAME vapora)
  set(VAPORA_PLUGIN_SUFFIX .xdl64)
elseif(VAPORA_PLUGIN_LAYOUT STREQUAL "macos")
  set(VAPORA_PLUGIN_FOLDER_NAME VaporaR2025)
  set(VAPORA_PLUGIN_BASE_NAME VaporaR2025)
  set(VAPORA_PLUGIN_SUFFIX .xlib)
else()
  message(FATAL_ERROR "VAPORA_PLUGIN_LAYOUT must be linux, windows or macos, not '${VAPORA_PLUGIN_LAYOUT}'")
endif()
set(VAPORA_PLUGIN_LIBRARY_NAME ${VAPORA_PLUGIN_BASE_NAME}${VAPORA_PLUGIN_SUFFIX})
if(WIN32 AND NOT VAPORA_PLUGIN_LAYOUT STREQUAL "windows")
  message(FATAL_ERROR "a Windows build lays out the plug-in as vapora.xdl64 only")
endif()

# Names, exports and runtime of the plug-in library `target`: exactly the
# three entry symbols leave it, every symbol is resolved at link time, and on
# Windows the C++ runtime is linked in so that only system DLLs are needed.
function(vapora_plugin_link_settings target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${VAPORA_PLUGIN_BASE_NAME}
    SUFFIX ${VAPORA_PLUGIN_SUFFIX})
  set(exports ${PROJECT_SOURCE_DIR}/sdk/exports)
  if(WIN32)
    target_sources(${target} PRIVATE ${exports}.def)
    target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++
                                          -Wl,--no-undefined)
  elseif(APPLE)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports}.txt)
    # The link-time optimiser's objects are kept, so that the debug map
    # points at files that still exist when dsymutil reads them.
    set(lto_objects ${CMAKE_CURRENT_BINARY_DIR}/${target}-lto-objects)
    target_link_options(${target} PRIVATE -Wl,-exported_symbols_list,${exports}.txt
                                          -Wl,-undefined,error -Wl,-object_path_lto,${lto_objects})
    # The debug information for crash reports, beside the plug-in folder (a
    # user copies the folder alone).
    find_program(VAPORA_DSYMUTIL NAMES dsymutil dsymutil-19)
    if(VAPORA_DSYMUTIL)
      set(dsym ${CMAKE_BINARY_DIR}/plugins/${VAPORA_PLUGIN_LIBRARY_NAME}.dSYM)
      add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${dsym}
        COMMAND ${VAPORA_DSYMUTIL} $<TARGET_FILE:${target}> -o ${dsym}
        COMMENT "Writing ${VAPORA_PLUGIN_LIBRARY_NAME}.dSYM"
        VERBATIM)
    endif()
  else()
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports}.map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports}.map -Wl,-z,defs
                                          -Wl,--as-needed)
    target_link_libraries(${target} PRIVATE m)
    if(VAPORA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      # clang links its sanitizer runtimes into programs only: the plug-in's
      # sanitizer symbols come from the program that loads it.
      target_link_options(${target} PRIVATE -Wl,-z,undefs)
    endif()
  endif()
  if(VAPORA_PLUGIN_LAYOUT STREQUAL "macos" AND VAPORA_CODESIGN_IDENTITY)
    # Hardened runtime and a secure timestamp, as notarisation requires.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${VAPORA_CODESIGN_PROGRAM} --force --options runtime --timestamp
              --sign ${VAPORA_CODESIGN_IDENTITY} $<TARGET_FILE:${target}>
      COMMENT "Signing ${VAPORA_PLUGIN_LIBRARY_NAME}"
      VERBATIM)
  elseif(APPLE)
    message(WARNING "VAPORA_CODESIGN_IDENTITY is empty: ${VAPORA_PLUGIN_LIBRARY_NAME} carries the "
                    "linker's ad-hoc signature only, which a hardened host refuses (docs/building.md)")
  endif()
endfunction()

# Puts VAPORA_HELP_DOCUMENT, when given, beside the library as the Help
# button expects it: builds of the plug-in alone do not make the manual.
function(vapora_plugin_help_document)
  if(NOT VAPORA_HELP_DOCUMENT)
    return()
  endif()
  if(NOT EXISTS ${VAPORA_HELP_DOCUMENT})
    message(FATAL_ERROR "VAPORA_HELP_DOCUMENT: no such file: ${VAPORA_HELP_DOCUMENT}")
  endif()
  set(target ${VAPORA_PLUGIN_DIR}/vaporashader.pdf)
  set(copies COMMAND ${CMAKE_COMMAND} -E copy ${VAPORA_HELP_DOCUMENT} ${target})
  set(sources ${VAPORA_HELP_DOCUMENT})
  set(outputs ${target})
  # The same manual as HTML travels with it when it lies beside the PDF.
  get_filename_component(folder ${VAPORA_HELP_DOCUMENT} DIRECTORY)
  get_filename_component(stem ${VAPORA_HELP_DOCUMENT} NAME_WE)
  if(EXISTS ${folder}/${stem}.html)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${folder}/${stem}.html
         ${VAPORA_PLUGIN_DIR}/vaporashader.html)
    list(APPEND sources ${folder}/${stem}.html)
    list(APPEND outputs ${VAPORA_PLUGIN_DIR}/vaporashader.html)
  endif()
  add_custom_command(OUTPUT ${outputs}
    ${copies}
    DEPENDS ${sources}
    COMMENT "Copying the help document vaporashader.pdf")
  add_custom_target(vapora_help_document ALL DEPENDS ${outputs})
endfunction()
