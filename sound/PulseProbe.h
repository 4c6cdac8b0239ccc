#pragma once
// What the PulseAudio server has to offer, asked before SDL is let near it: SDL 2.26 takes
// the server's default sink and source names without looking, and a server with neither (a
// headless box, a sound card not there yet) crashes it inside its audio start-up.

enum class TPulseAnswer {
  NoServer,  // none reachable (or no PulseAudio library): SDL may try its other drivers
  NoSink,    // a server without a default sink or source: nothing to play on
  Sink,      // a default sink and source: SDL may open its device
};

// Connects as a client of its own, asks and disconnects. Blocks while the server takes its
// time, and for good on one that has stopped: call it where nothing waits for it.
TPulseAnswer AskPulseForSink();
