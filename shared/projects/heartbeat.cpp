#include "shared/projects/heartbeat.h"

#include "plat/settings/settings_store.h"

namespace modEditorHeartbeat {

std::string HeartbeatText(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

void WriteHeartbeat(std::time_t t) { plat::SettingsStore::Write("configure", "touchTime", HeartbeatText(t)); }

void AgeHeartbeat() { WriteHeartbeat(std::time(nullptr) - 10); }

}  // namespace modEditorHeartbeat
