#pragma once
// Values stored little-endian at any alignment (file records, packed
// buffers): every target of the suite is little-endian, so the bytes are
// the value.
#include <bit>
#include <cstring>
#include <type_traits>

namespace plat {

static_assert(std::endian::native == std::endian::little, "the stored layouts are read as they lie");

template <class T>
T LoadLe(const void* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace plat
