// Which sanitizer a test program is built with, the same way for GCC
// (__SANITIZE_*__) and clang (__has_feature): tests that replace malloc, the
// locks or check the linked libraries must step aside for the sanitizer's own.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VAPORA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VAPORA_TEST_ASAN 1
#endif
#endif
#ifndef VAPORA_TEST_ASAN
#define VAPORA_TEST_ASAN 0
#endif

#if defined(__SANITIZE_THREAD__)
#define VAPORA_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VAPORA_TEST_TSAN 1
#endif
#endif
#ifndef VAPORA_TEST_TSAN
#define VAPORA_TEST_TSAN 0
#endif
