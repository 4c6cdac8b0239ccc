#include "sound/PulseProbe.h"

#include <pulse/pulseaudio.h>

#include "sound/RuntimeLibrary.h"

namespace {

// libpulse is loaded as SDL loads it, at run time: the program neither links nor needs it.
struct TPulse {
// The list, one name after another: the formatter cannot lay out an X macro.
// clang-format off
#define KRK_PULSE_FUNCTIONS(X)                                                                    \
  X(pa_mainloop_new) X(pa_mainloop_get_api) X(pa_mainloop_iterate) X(pa_mainloop_free)            \
  X(pa_context_new) X(pa_context_connect) X(pa_context_get_state) X(pa_context_get_server_info)   \
  X(pa_context_disconnect) X(pa_context_unref) X(pa_operation_get_state) X(pa_operation_unref)
  // clang-format on
  KRK_PULSE_FUNCTIONS(KRK_RUNTIME_POINTER)
  bool Loaded = false;
};

const TPulse& Pulse() {
  static const TPulse pa = [] {
    TPulse table;
    table.Loaded = LoadRuntimeLibrary("libpulse.so.0", {KRK_PULSE_FUNCTIONS(KRK_RUNTIME_SYMBOL)});
    return table;
  }();
  return pa;
}

struct TReply {
  bool Done = false;
  bool HasSink = false;
};

void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
  auto& reply = *static_cast<TReply*>(data);
  // Exactly the two names SDL copies.
  reply.HasSink = info && info->default_sink_name && info->default_source_name;
  reply.Done = true;
}

}  // namespace

TPulseAnswer AskPulseForSink() {
  const TPulse& pa = Pulse();
  if (!pa.Loaded) return TPulseAnswer::NoServer;
  pa_mainloop* loop = pa.pa_mainloop_new();
  if (!loop) return TPulseAnswer::NoServer;
  TPulseAnswer answer = TPulseAnswer::NoServer;
  pa_context* context = pa.pa_context_new(pa.pa_mainloop_get_api(loop), "Krakelino");
  // The server and the client configuration as SDL would find them.
  if (context && pa.pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) >= 0) {
    pa_context_state_t state;
    while ((state = pa.pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
      if (pa.pa_mainloop_iterate(loop, 1, nullptr) < 0) break;
    if (state == PA_CONTEXT_READY) {
      TReply reply;
      if (pa_operation* asked = pa.pa_context_get_server_info(context, OnServerInfo, &reply)) {
        while (!reply.Done && pa.pa_operation_get_state(asked) == PA_OPERATION_RUNNING &&
               PA_CONTEXT_IS_GOOD(pa.pa_context_get_state(context)))
          if (pa.pa_mainloop_iterate(loop, 1, nullptr) < 0) break;
        pa.pa_operation_unref(asked);
      }
      if (reply.Done) answer = reply.HasSink ? TPulseAnswer::Sink : TPulseAnswer::NoSink;
    }
    pa.pa_context_disconnect(context);
  }
  if (context) pa.pa_context_unref(context);
  pa.pa_mainloop_free(loop);
  return answer;
}
