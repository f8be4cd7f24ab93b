// An image in memory: interleaved RGB or RGBA samples, row 0 first (the top
// row of the written file). The samples are held in the type the output file
// stores, so that a render goes into the image once and is written as it is:
// floats (or half floats) for OpenEXR, the quantised 8- or 16-bit integers
// for PNG, doubles for images that are still being composed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace vh::img {

// Half floats as their IEEE binary16 bit patterns: only the OpenEXR codec
// interprets them.
struct HalfBits {
  std::uint16_t bits;
  friend bool operator==(HalfBits, HalfBits) = default;
};

enum class SampleType { Double, Float, Half, UInt8, UInt16 };

// An allocator that leaves new trivially constructible elements
// uninitialised: a large image's pages are then first touched by the render
// workers that fill them, in parallel, and not zeroed by one thread first.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <class U>
  explicit UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

template <class T>
using SampleVector = std::vector<T, UninitialisedAllocator<T>>;

struct ImageBuffer {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  std::variant<SampleVector<double>, SampleVector<float>, SampleVector<HalfBits>,
               SampleVector<std::uint8_t>, SampleVector<std::uint16_t>>
      samples;

  // Every sample 0.
  static ImageBuffer Doubles(int width, int height, int channels);
  static ImageBuffer Floats(int width, int height, int channels);
  // Samples left unset, for a writer that sets every one of them.
  static ImageBuffer Unset(SampleType type, int width, int height, int channels);

  SampleType type() const { return static_cast<SampleType>(samples.index()); }
  std::size_t sampleCount() const;  // of the variant's vector
  std::size_t index(int x, int y, int c) const {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(x)) *
               static_cast<std::size_t>(channels) +
           static_cast<std::size_t>(c);
  }
  // Integers read as k / 255 or k / 65535.
  double get(int x, int y, int c) const;
  void set(int x, int y, int c, double value);
  // Stores `count` consecutive samples from sample index `first` on, each
  // converted as set() does. Writers of disjoint ranges may run at once.
  void store(std::size_t first, const double* values, std::size_t count);
};

// A copy in another sample type, each sample converted as set() does.
ImageBuffer Converted(const ImageBuffer& image, SampleType type);

}  // namespace vh::img
