#include "pulse_client.h"

namespace plat::audio {

PulseClient::~PulseClient() { Disconnect(); }

void PulseClient::OnContextState(pa_context* c, void* self) {
  auto* me = static_cast<PulseClient*>(self);
  const pa_context_state_t state = pa_context_get_state(c);
  if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) me->broken_ = true;
  pa_threaded_mainloop_signal(me->loop_, 0);
}

bool PulseClient::Connect(const char* appName, std::string* error) {
  Disconnect();
  broken_ = false;
  loop_ = pa_threaded_mainloop_new();
  if (!loop_) {
    if (error) *error = "cannot create the event loop";
    return false;
  }
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, appName);
  context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), appName, props);
  pa_proplist_free(props);
  if (!context_) {
    if (error) *error = "cannot create the context";
    Disconnect();
    return false;
  }
  pa_context_set_state_callback(context_, &PulseClient::OnContextState, this);
  bool ok = false;
  {
    pa_threaded_mainloop_lock(loop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 &&
        pa_threaded_mainloop_start(loop_) >= 0) {
      WaitFor([this] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) ||
                              pa_context_get_state(context_) == PA_CONTEXT_READY; });
      ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
    }
    if (!ok && error) *error = pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(loop_);
  }
  if (!ok) Disconnect();
  return ok;
}

void PulseClient::Disconnect() {
  if (loop_) pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }
  if (loop_) {
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }
}

bool PulseClient::Await(pa_operation* op) {
  if (!op) return false;
  const bool finished = WaitFor([&] {
    return pa_operation_get_state(op) != PA_OPERATION_RUNNING ||
           !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
  });
  const bool ok = finished && pa_operation_get_state(op) == PA_OPERATION_DONE;
  if (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_operation_cancel(op);
  pa_operation_unref(op);
  return ok;
}

namespace {
struct Deadline {
  pa_threaded_mainloop* loop;
  bool passed = false;
};
void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* p) {
  auto* d = static_cast<Deadline*>(p);
  d->passed = true;
  pa_threaded_mainloop_signal(d->loop, 0);
}
}  // namespace

bool PulseClient::WaitFor(const std::function<bool()>& done, uint32_t timeoutMs) {
  if (done()) return true;
  Deadline d{loop_};
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  struct timeval tv;
  pa_timeval_add(pa_gettimeofday(&tv), pa_usec_t{timeoutMs} * PA_USEC_PER_MSEC);
  pa_time_event* ev = api->time_new(api, &tv, &OnDeadline, &d);
  while (!done() && !d.passed) pa_threaded_mainloop_wait(loop_);
  api->time_free(ev);
  return done();
}

}  // namespace plat::audio
