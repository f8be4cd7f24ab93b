/*
 * Gives the loader the address that an imported name is to be bound to. Two tables, one per
 * library, map Mach-O names to functions of this process: the system's own where the call fits as
 * it is, otherwise the small replacements defined here or in apple_string.cpp. Image::Load fails
 * on an import without an address, so even names the run never calls need an entry; those for
 * exceptions lead to a function that aborts.
 */
#include "darwin_runtime.h"

#include <math.h>
#include <string.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <unordered_map>

#include "apple_string.h"

extern "C" {
int __cxa_atexit(void (*destructor)(void*), void* object, void* dso);
int __cxa_guard_acquire(std::int64_t* guard);
void __cxa_guard_release(std::int64_t* guard);
extern void* __dso_handle;
}

namespace vh::macho {
namespace {

// Darwin's sine and cosine at once, returned in d0 and d1. glibc's own sin
// and cos stand in for Apple's libm.
struct SineCosine {
  // Two doubles and nothing else: the arm64 calling convention returns such a struct in
  // floating-point registers, which a field of another type would change.
  double sine, cosine;
};
SineCosine SinCosStret(double x) {
  return {sin(x), cos(x)};
}

// The bundle's exit-time destructors go with this loader's own.
int AtExit(void (*destructor)(void*), void* object, void*) {
  // The bundle's own handle is dropped, because glibc did not load the bundle and has no object to
  // tie the destructor to.
  return __cxa_atexit(destructor, object, &__dso_handle);
}

// Throwing and unwinding: the bundle's unwind tables are Apple's compact
// ones, which no Linux unwinder reads. No case of the identity run throws.
[[noreturn]] void NoExceptions() {
  std::fputs(
      "macho loader: the bundle threw or unwound a C++ exception, which it cannot run here\n",
      stderr);
  std::abort();
}

// Type information and vtables of libc++abi, only read while throwing.
const void* const kNoTypeData[8] = {};

// The parameter's type is deduced, so an overloaded function such as pow or operator new must be
// cast to one signature first.
const void* Function(auto* function) {
  return reinterpret_cast<const void*>(function);
}

constexpr std::string_view kLibSystem = "/usr/lib/libSystem.B.dylib";
constexpr std::string_view kLibcxx = "/usr/lib/libc++.1.dylib";

using Table = std::unordered_map<std::string, const void*>;

// Mach-O puts one more underscore before a C name, so __sincos_stret is listed with three.
Table LibSystem() {
  return {
      {"_memcpy", Function(&memcpy)},
      {"_memmove", Function(&memmove)},
      {"_memset", Function(&memset)},
      {"_bzero", Function(&bzero)},
      {"_strlen", Function(&strlen)},
      {"_pow", Function(static_cast<double (*)(double, double)>(&pow))},
      {"___sincos_stret", Function(&SinCosStret)},
      {"___cxa_atexit", Function(&AtExit)},
      {"__Unwind_Resume", Function(&NoExceptions)},
  };
}

// The mangled prefix is the same for the three string members. Each takes the string as a hidden
// first argument, which is why free functions with a leading AppleString* can take their place.
Table Libcxx() {
  const std::string string = "__ZNSt3__112basic_stringIcNS_11char_traitsIcEENS_9allocatorIcEEE";
  return {
      {string + "6appendEPKcm", Function(&AppleStringAppend)},
      {string + "6appendEmc", Function(&AppleStringAppendFill)},
      {string + "D1Ev", Function(&AppleStringDestroy)},
      {"__Znwm", Function(static_cast<void* (*)(std::size_t)>(&::operator new))},
      {"__ZdlPvm",
       Function(static_cast<void (*)(void*, std::size_t) noexcept>(&::operator delete))},
      {"__ZSt9terminatev", Function(&std::terminate)},
      {"___cxa_guard_acquire", Function(&__cxa_guard_acquire)},
      {"___cxa_guard_release", Function(&__cxa_guard_release)},
      {"___cxa_allocate_exception", Function(&NoExceptions)},
      {"___cxa_free_exception", Function(&NoExceptions)},
      {"___cxa_throw", Function(&NoExceptions)},
      {"___cxa_begin_catch", Function(&NoExceptions)},
      {"___cxa_end_catch", Function(&NoExceptions)},
      {"___gxx_personality_v0", Function(&NoExceptions)},
      {"__ZNSt11logic_errorC2EPKc", Function(&NoExceptions)},
      {"__ZNSt12length_errorD1Ev", Function(&NoExceptions)},
      {"__ZTISt12length_error", kNoTypeData},
      {"__ZTVSt12length_error", kNoTypeData},
      {"__ZTVN10__cxxabiv117__class_type_infoE", kNoTypeData},
      {"__ZTVN10__cxxabiv120__si_class_type_infoE", kNoTypeData},
  };
}

}  // namespace

const void* DarwinStandIn(std::string_view library, std::string_view symbol) {
  static const Table system = LibSystem();
  static const Table libcxx = Libcxx();
  // The library must match its install name exactly, and a symbol is looked up only in that
  // library's table.
  const Table* table = library == kLibSystem ? &system : library == kLibcxx ? &libcxx : nullptr;
  if (table == nullptr) {
    return nullptr;
  }
  const auto found = table->find(std::string(symbol));
  return found == table->end() ? nullptr : found->second;
}

}  // namespace vh::macho
