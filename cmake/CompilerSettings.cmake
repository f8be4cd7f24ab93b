# Warnings everywhere; render arithmetic must be 64-bit in the written order
# on every platform, so no contraction into fused multiply-add and no
# fast-math, for every target.
add_compile_options(-Wall -Wextra -Wpedantic -ffp-contract=off -fno-fast-math)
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
