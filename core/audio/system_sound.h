#pragma once
// The recording's binding of the system-sound component libDunwick.so:
// create, set the sink, start, stop, release.  A missing library, function
// or object means no system sound, without a message.
#include <cstdint>

#include "ext/Dunwick/Dunwick.h"
#include "plat/base/dynlib.h"

class SystemSoundComponent {
 public:
  SystemSoundComponent() = default;
  ~SystemSoundComponent() { Release(); }
  SystemSoundComponent(const SystemSoundComponent&) = delete;
  SystemSoundComponent& operator=(const SystemSoundComponent&) = delete;

  // Loads the component and makes its object with the sink; false when any
  // part is missing.  Grab thread.
  bool Create(int32_t sampleRate, DunwickSink sink, void* context);
  bool Exists() const { return object_ != nullptr; }
  bool Start();
  void Stop();
  // Releases the object and unloads the component.
  void Release();

  // The library name used; tests point it elsewhere.
  static void SetLibraryName(const char* name);

 private:
  plat::DynLib lib_;
  ReleaseDunwickFn release_ = nullptr;
  IDunwick* object_ = nullptr;
  bool running_ = false;
};
