#include "pulse_client.h"

namespace plat::audio {

PulseClient::~PulseClient() { Disconnect(); }

void PulseClient::OnContextState(pa_context*, void* self) {
  pa_threaded_mainloop_signal(static_cast<PulseClient*>(self)->loop_, 0);
}

bool PulseClient::Connect(const char* appName, std::string* error) {
  Disconnect();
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
      for (;;) {
        const pa_context_state_t s = pa_context_get_state(context_);
        if (s == PA_CONTEXT_READY) {
          ok = true;
          break;
        }
        if (!PA_CONTEXT_IS_GOOD(s)) break;
        pa_threaded_mainloop_wait(loop_);
      }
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
  bool ok = true;
  while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
      ok = false;
      break;
    }
    pa_threaded_mainloop_wait(loop_);
  }
  if (pa_operation_get_state(op) == PA_OPERATION_CANCELLED) ok = false;
  pa_operation_unref(op);
  return ok;
}

}  // namespace plat::audio
