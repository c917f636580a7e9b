// Source lists and the mixer controls: one short-lived connection per query,
// since these are called rarely and from user-interface threads.
#include <cstring>

#include "audio.h"
#include "pulse_client.h"

namespace plat::audio {

namespace {

constexpr char kAppName[] = "Brivanta";

struct ListState {
  PulseClient* client;
  std::vector<SourceInfo>* out;
  bool includeMonitors;
};

void OnSource(pa_context*, const pa_source_info* info, int eol, void* p) {
  auto* s = static_cast<ListState*>(p);
  if (eol || !info) {
    pa_threaded_mainloop_signal(s->client->loop(), 0);
    return;
  }
  const bool monitor = info->monitor_of_sink != PA_INVALID_INDEX;
  if (monitor && !s->includeMonitors) return;
  s->out->push_back({info->name ? info->name : "", info->description ? info->description : "",
                     monitor, info->sample_spec.channels, info->sample_spec.rate});
}

struct ServerNames {
  PulseClient* client;
  std::string source, sink;
};

void OnServer(pa_context*, const pa_server_info* info, void* p) {
  auto* s = static_cast<ServerNames*>(p);
  if (info) {
    if (info->default_source_name) s->source = info->default_source_name;
    if (info->default_sink_name) s->sink = info->default_sink_name;
  }
  pa_threaded_mainloop_signal(s->client->loop(), 0);
}

struct SinkMonitor {
  PulseClient* client;
  std::string monitor;
};

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* p) {
  auto* s = static_cast<SinkMonitor*>(p);
  if (!eol && info && info->monitor_source_name) s->monitor = info->monitor_source_name;
  pa_threaded_mainloop_signal(s->client->loop(), 0);
}

struct SourceState {
  PulseClient* client;
  bool found = false;
  pa_cvolume volume{};
  bool muted = false;
};

void OnOneSource(pa_context*, const pa_source_info* info, int eol, void* p) {
  auto* s = static_cast<SourceState*>(p);
  if (!eol && info) {
    s->found = true;
    s->volume = info->volume;
    s->muted = info->mute != 0;
  }
  pa_threaded_mainloop_signal(s->client->loop(), 0);
}

struct Done {
  PulseClient* client;
  bool ok = false;
};

void OnSuccess(pa_context*, int success, void* p) {
  auto* d = static_cast<Done*>(p);
  d->ok = success != 0;
  pa_threaded_mainloop_signal(d->client->loop(), 0);
}

bool ReadSource(PulseClient& c, const std::string& name, SourceState& s) {
  s.client = &c;
  PulseClient::Lock lock(c);
  return c.Await(pa_context_get_source_info_by_name(c.context(), name.c_str(), &OnOneSource, &s)) &&
         s.found;
}

}  // namespace

bool ListSources(std::vector<SourceInfo>& out, bool includeMonitors) {
  out.clear();
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  ListState s{&c, &out, includeMonitors};
  PulseClient::Lock lock(c);
  return c.Await(pa_context_get_source_info_list(c.context(), &OnSource, &s));
}

bool FindSourceByDescription(const std::string& description, SourceInfo& out) {
  std::vector<SourceInfo> all;
  if (!ListSources(all, true)) return false;
  for (auto& s : all) {
    if (s.description == description) {
      out = s;
      return true;
    }
  }
  return false;
}

bool DefaultSource(std::string& name) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  ServerNames s{&c, {}, {}};
  PulseClient::Lock lock(c);
  if (!c.Await(pa_context_get_server_info(c.context(), &OnServer, &s))) return false;
  name = s.source;
  return !name.empty();
}

bool DefaultSinkMonitor(std::string& name) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  ServerNames names{&c, {}, {}};
  PulseClient::Lock lock(c);
  if (!c.Await(pa_context_get_server_info(c.context(), &OnServer, &names)) || names.sink.empty())
    return false;
  SinkMonitor m{&c, {}};
  if (!c.Await(pa_context_get_sink_info_by_name(c.context(), names.sink.c_str(), &OnSink, &m)))
    return false;
  name = m.monitor;
  return !name.empty();
}

bool GetSourceVolume(const std::string& name, uint32_t& volume) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  SourceState s;
  if (!ReadSource(c, name, s)) return false;
  volume = pa_cvolume_avg(&s.volume);
  return true;
}

bool SetSourceVolume(const std::string& name, uint32_t volume) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  SourceState s;
  if (!ReadSource(c, name, s)) return false;
  pa_cvolume v;
  pa_cvolume_set(&v, s.volume.channels ? s.volume.channels : 1,
                 volume > PA_VOLUME_MAX ? PA_VOLUME_MAX : volume);
  Done d{&c};
  PulseClient::Lock lock(c);
  return c.Await(pa_context_set_source_volume_by_name(c.context(), name.c_str(), &v, &OnSuccess, &d)) &&
         d.ok;
}

bool GetSourceMute(const std::string& name, bool& muted) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  SourceState s;
  if (!ReadSource(c, name, s)) return false;
  muted = s.muted;
  return true;
}

bool SetSourceMute(const std::string& name, bool muted) {
  PulseClient c;
  if (!c.Connect(kAppName, nullptr)) return false;
  Done d{&c};
  PulseClient::Lock lock(c);
  return c.Await(pa_context_set_source_mute_by_name(c.context(), name.c_str(), muted ? 1 : 0,
                                                    &OnSuccess, &d)) &&
         d.ok;
}

}  // namespace plat::audio
