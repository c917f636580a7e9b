#include "system_sound.h"

#include <mutex>
#include <string>

#include "core/core_trace.h"

namespace {
std::mutex g_nameLock;
std::string g_libraryName = dunwick::kLibraryName;

std::string LibraryName() {
  std::lock_guard lock(g_nameLock);
  return g_libraryName;
}
}  // namespace

void SystemSoundComponent::SetLibraryName(const char* name) {
  std::lock_guard lock(g_nameLock);
  g_libraryName = name && *name ? name : dunwick::kLibraryName;
}

bool SystemSoundComponent::Create(int32_t sampleRate, DunwickSink sink, void* context) {
  Release();
  CreateDunwickFn create = nullptr;
  if (lib_.Load(LibraryName()) != plat::BindStatus::Ok ||
      lib_.Bind("CreateDunwick", create) != plat::BindStatus::Ok ||
      lib_.Bind("ReleaseDunwick", release_) != plat::BindStatus::Ok) {
    TraceMessage("system sound component not available");
    release_ = nullptr;
    lib_.Unload();
    return false;
  }
  object_ = create(sampleRate);
  if (!object_) {
    TraceMessage("CreateDunwick failed");
    Release();
    return false;
  }
  object_->SetSink(sink, context);
  return true;
}

bool SystemSoundComponent::Start() {
  if (!object_) return false;
  running_ = object_->Start() >= 0;
  return running_;
}

void SystemSoundComponent::Stop() {
  if (object_ && running_) object_->Stop();
  running_ = false;
}

void SystemSoundComponent::Release() {
  Stop();
  if (object_ && release_) release_(object_);
  object_ = nullptr;
  release_ = nullptr;
  lib_.Unload();
}
