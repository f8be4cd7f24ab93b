# macOS arm64 with Apple clang (Xcode or its command line tools), for macOS
# 15.2 and later. Native on an Apple silicon Mac; on an Intel Mac the same
# settings cross-compile. The plug-in is signed by cmake/PluginLayout.cmake
# when VAPORA_CODESIGN_IDENTITY names an identity.
if(NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Darwin")
  message(FATAL_ERROR "the macOS build needs Apple clang on a Mac (this is ${CMAKE_HOST_SYSTEM_NAME}); "
                      "the macos-arm64 preset cross-builds the plug-in here")
endif()

set(CMAKE_OSX_ARCHITECTURES arm64 CACHE STRING "" FORCE)
set(CMAKE_OSX_DEPLOYMENT_TARGET 15.2 CACHE STRING "" FORCE)

# Apple's compiler shims, which follow xcode-select, not another clang on PATH.
set(CMAKE_C_COMPILER /usr/bin/clang)
set(CMAKE_CXX_COMPILER /usr/bin/clang++)
