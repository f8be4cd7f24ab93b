# Dependencies of a cross build (Windows with MinGW-w64, Linux arm64), where
# the build machine's libraries are of the wrong kind. Header-only packages
# are taken from the build machine, each through a folder that holds only it
# (never /usr/include itself, whose C library is the wrong one); GoogleTest is
# compiled from Debian's sources (/usr/src/googletest) with the cross
# compiler. find_package() meets these first, through CMake's redirect folder.
set(_stage ${CMAKE_BINARY_DIR}/cross-include)
set(_redirects ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR})

function(_vapora_stage_headers package folder)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: the ${package} headers are needed")
  endif()
  file(MAKE_DIRECTORY ${_stage}/${package})
  file(CREATE_LINK /usr/include/${folder} ${_stage}/${package}/${folder} SYMBOLIC)
endfunction()

function(_vapora_header_package package target folder)
  _vapora_stage_headers(${package} ${folder})
  string(TOLOWER ${package} name)
  file(WRITE ${_redirects}/${name}-config.cmake
"if(NOT TARGET ${target})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_stage}/${package})
endif()
set(${package}_FOUND TRUE)
")
endfunction()

_vapora_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
_vapora_header_package(CLI11 CLI11::CLI11 CLI)

set(VAPORA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
if(NOT EXISTS ${VAPORA_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${VAPORA_GOOGLETEST_SOURCE}: install googletest")
endif()
file(WRITE ${_redirects}/gtest-config.cmake
"if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL \"\" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL \"\" FORCE)
  # GoogleTest's own warnings are not this project's to fix.
  get_directory_property(_vapora_options COMPILE_OPTIONS)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS -w)
  add_subdirectory(${VAPORA_GOOGLETEST_SOURCE} \${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set_directory_properties(PROPERTIES COMPILE_OPTIONS \"\${_vapora_options}\")
endif()
set(GTest_FOUND TRUE)
")
