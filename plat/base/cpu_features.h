#pragma once
// What the processor offers beyond the build's baseline, asked once.
namespace plat {

#if defined(__x86_64__) || defined(__i386__)
inline bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

}  // namespace plat
