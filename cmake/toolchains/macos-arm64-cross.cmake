# macOS arm64 cross-built on Linux: Debian's clang-19 and ld64.lld-19 against
# the sysroot that scripts/macos-sysroot assembles (macOS 13.3 headers and
# link stubs, LLVM's libc++ headers), for macOS 15.2 and later. The result is
# the plug-in folder the native Mac build makes, signed ad hoc by the linker.
if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Darwin")
  message(FATAL_ERROR "on a Mac the macos preset builds with Apple's own tools and SDK")
endif()

set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_SYSTEM_VERSION 24.2)
set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET 15.2 CACHE STRING "" FORCE)

get_filename_component(_vapora_source ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(VAPORA_MACOS_SYSROOT ${_vapora_source}/build-macos-sysroot CACHE PATH
    "The sysroot scripts/macos-sysroot assembles")
if(NOT EXISTS ${VAPORA_MACOS_SYSROOT}/SDKSettings.json)
  message(FATAL_ERROR "no macOS sysroot at ${VAPORA_MACOS_SYSROOT}: run scripts/setup --cross "
                      "(or scripts/macos-sysroot)")
endif()
set(CMAKE_OSX_SYSROOT ${VAPORA_MACOS_SYSROOT} CACHE PATH "" FORCE)

set(_llvm /usr/lib/llvm-19/bin)
set(CMAKE_C_COMPILER ${_llvm}/clang)
set(CMAKE_CXX_COMPILER ${_llvm}/clang++)
set(CMAKE_C_COMPILER_TARGET arm64-apple-macos15.2)
set(CMAKE_CXX_COMPILER_TARGET arm64-apple-macos15.2)
set(CMAKE_AR ${_llvm}/llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${_llvm}/llvm-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP ${_llvm}/llvm-strip CACHE FILEPATH "")
set(CMAKE_NM ${_llvm}/llvm-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${_llvm}/llvm-objdump CACHE FILEPATH "")
set(CMAKE_INSTALL_NAME_TOOL ${_llvm}/llvm-install-name-tool CACHE FILEPATH "")
set(VAPORA_DSYMUTIL ${_llvm}/dsymutil CACHE FILEPATH "")

# libc++'s headers from the sysroot only, never another installed libc++.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${VAPORA_MACOS_SYSROOT}/usr/include/c++/v1")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=${_llvm}/ld64.lld")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=${_llvm}/ld64.lld")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-fuse-ld=lld --ld-path=${_llvm}/ld64.lld")

set(CMAKE_FIND_ROOT_PATH ${VAPORA_MACOS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
