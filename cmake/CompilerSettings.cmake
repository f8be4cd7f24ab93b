# Warnings everywhere; render arithmetic must be 64-bit in the written order
# on every platform, so no contraction into fused multiply-add and no
# fast-math, for every target.
add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
# The minimum processor on x86-64 is x86-64-v2 (SSE4.2 and POPCNT: every
# x86-64 processor since 2009 or so). Its SSE4.1 rounding turns each floor of
# the sample path into one instruction; every result keeps its bits, since
# v2 brings no fused multiply-add and rounding is exact either way.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  add_compile_options(-march=x86-64-v2)
endif()

# The presets (and so CI) stop at any warning; a plain configure, as
# packagers and projects that embed this one run it, only shows them, so that
# a compiler's new or false warnings never stop a user's build.
option(VAPORA_WERROR "Treat compiler warnings as errors" OFF)
if(VAPORA_WERROR)
  add_compile_options(-Werror)
endif()

if(VAPORA_SANITIZE)
  add_compile_options(-fsanitize=${VAPORA_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${VAPORA_SANITIZE})
endif()
