// A pointer and a keyboard for a wlroots compositor (sway) that has no input devices of its
// own: through the virtual pointer and virtual keyboard protocols the compositor takes the
// events as it takes a real device's, so a press lands where the compositor's cursor is, on
// whatever window lies there, as a player's would.
//
// The two devices are made at the start and kept until the end of the input, so that the seat
// offers a pointer and a keyboard all along: a device made for one press would bring the seat's
// pointer to the game only after the press, or not in time for it.
//
// Reads one action a line from standard input and answers each with a line on standard output
// once the compositor has taken it: "ok", or "error: ..." for a line it cannot do.
//   move X Y        the pointer to X, Y of the compositor's first output
//   click left      a press and release of the button (left or right)
//   key COMBO       a press and release of keys such as ctrl+u, alt+F4 or Return (keysym
//                   names; the keys before a '+' are held while the next is pressed)
// Prints "ready" when the devices are there. Exit code 1 when the compositor is missing, lacks
// the protocols or goes away.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
  wl_seat* seat = nullptr;
  wl_output* output = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  int width = 0, height = 0;
};

void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {
}
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  auto* g = static_cast<Globals*>(data);
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    g->width = width;
    g->height = height;
  }
}
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputText(void*, wl_output*, const char*) {}
const wl_output_listener outputListener = {outputGeometry, outputMode, outputDone, outputScale, outputText, outputText};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  auto* g = static_cast<Globals*>(data);
  const std::string_view i = interface;
  if (i == wl_seat_interface.name && !g->seat) {
    g->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (i == wl_output_interface.name && !g->output) {
    g->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
    wl_output_add_listener(g->output, &outputListener, g);
  } else if (i == zwlr_virtual_pointer_manager_v1_interface.name) {
    g->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (i == zwp_virtual_keyboard_manager_v1_interface.name) {
    g->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener = {global, globalRemove};

uint32_t now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int fail(const char* what) {
  std::fprintf(stderr, "wl_input: %s\n", what);
  return 1;
}

// A keyboard with the default layout, and the evdev code of each key that gives a keysym.
class Keys {
 public:
  bool load() {
    context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context_) return false;
    keymap_ = xkb_keymap_new_from_names(context_, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap_) state_ = xkb_state_new(keymap_);
    return state_ != nullptr;
  }
  ~Keys() {
    xkb_state_unref(state_);
    xkb_keymap_unref(keymap_);
    xkb_context_unref(context_);
  }
  // The keymap as the compositor takes it: a file of its text, with the closing zero.
  int keymapFile(uint32_t& size) const {
    char* text = xkb_keymap_get_as_string(keymap_, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return -1;
    size = static_cast<uint32_t>(std::strlen(text) + 1);
    int fd = memfd_create("krk-keymap", MFD_CLOEXEC);
    bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    std::free(text);
    if (!written) {
      if (fd >= 0) close(fd);
      return -1;
    }
    return fd;
  }
  // The evdev code of the first key whose plain level gives the keysym called name; -1 if none.
  int code(const std::string& name) const {
    static const struct {
      const char* alias;
      const char* keysym;
    } modifiers[] = {{"ctrl", "Control_L"}, {"alt", "Alt_L"}, {"shift", "Shift_L"}, {"super", "Super_L"}};
    std::string wanted = name;
    for (const auto& m : modifiers)
      if (wanted == m.alias) wanted = m.keysym;
    const xkb_keysym_t sym = xkb_keysym_from_name(wanted.c_str(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol) return -1;
    for (xkb_keycode_t k = xkb_keymap_min_keycode(keymap_); k <= xkb_keymap_max_keycode(keymap_); ++k) {
      const xkb_keysym_t* syms = nullptr;
      const int n = xkb_keymap_key_get_syms_by_level(keymap_, k, 0, 0, &syms);
      for (int i = 0; i < n; ++i)
        if (syms[i] == sym) return static_cast<int>(k) - 8;
    }
    return -1;
  }

  // Sends the key of evdev code, pressed or released, and then the modifiers it leaves held:
  // the compositor passes a virtual keyboard's keys on as they come and leaves the modifiers'
  // state to the keyboard's client.
  void send(zwp_virtual_keyboard_v1* keyboard, int code, bool pressed) {
    const auto state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED;
    zwp_virtual_keyboard_v1_key(keyboard, now(), static_cast<uint32_t>(code), state);
    xkb_state_update_key(state_, static_cast<xkb_keycode_t>(code + 8), pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(keyboard, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                      xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
  }

 private:
  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
};

std::vector<std::string> split(const std::string& combo) {
  std::vector<std::string> parts;
  std::string::size_type from = 0;
  for (;;) {
    const auto plus = combo.find('+', from);
    parts.push_back(combo.substr(from, plus == std::string::npos ? std::string::npos : plus - from));
    if (plus == std::string::npos) return parts;
    from = plus + 1;
  }
}

// Does one line's action; false with a reason for a line it cannot do.
bool act(const std::string& line, const Globals& g, Keys& keys, zwlr_virtual_pointer_v1* pointer,
         zwp_virtual_keyboard_v1* keyboard, std::string& why) {
  char verb[16] = {};
  char what[64] = {};
  int x = 0, y = 0;
  if (std::sscanf(line.c_str(), "move %d %d", &x, &y) == 2) {
    if (x < 0 || y < 0 || x >= g.width || y >= g.height) {
      why = "a position off the output";
      return false;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now(), static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                                            static_cast<uint32_t>(g.width), static_cast<uint32_t>(g.height));
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
  }
  if (std::sscanf(line.c_str(), "%15s %63s", verb, what) != 2) {
    why = "no action";
    return false;
  }
  const std::string_view v = verb, w = what;
  if (v == "click" && (w == "left" || w == "right")) {
    const uint32_t button = w == "left" ? BTN_LEFT : BTN_RIGHT;
    zwlr_virtual_pointer_v1_button(pointer, now(), button, WL_POINTER_BUTTON_STATE_PRESSED);
    zwlr_virtual_pointer_v1_frame(pointer);
    zwlr_virtual_pointer_v1_button(pointer, now(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
  }
  if (v == "key") {
    std::vector<int> codes;
    for (const auto& name : split(what)) {
      const int code = keys.code(name);
      if (code < 0) {
        why = "no key gives '" + name + "'";
        return false;
      }
      codes.push_back(code);
    }
    for (int code : codes) keys.send(keyboard, code, true);
    for (auto k = codes.rbegin(); k != codes.rend(); ++k) keys.send(keyboard, *k, false);
    return true;
  }
  why = "unknown action";
  return false;
}

// Waits, bounded, for the compositor to have taken every request sent so far.
bool synced(wl_display* display) {
  // A compositor that stops answering must not hold up the test that drives it.
  alarm(30);
  const bool ok = wl_display_roundtrip(display) >= 0;
  alarm(0);
  return ok;
}

}  // namespace

int main() {
  std::signal(SIGALRM, SIG_DFL);
  Keys keys;
  if (!keys.load()) return fail("no keymap");

  wl_display* display = wl_display_connect(nullptr);
  if (!display) return fail("no Wayland display");
  Globals g;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, &g);
  // The globals, then the output's mode.
  if (!synced(display) || !synced(display)) return fail("the compositor went away");
  if (!g.seat || !g.output || !g.pointers || !g.keyboards)
    return fail("the compositor offers no seat, output, virtual pointer or virtual keyboard");
  if (g.width <= 0 || g.height <= 0) return fail("the output has no mode");

  zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.pointers, g.seat);
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(g.keyboards, g.seat);
  uint32_t size = 0;
  const int fd = keys.keymapFile(size);
  if (fd < 0) return fail("the keymap could not be handed over");
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, size);
  close(fd);
  if (!synced(display)) return fail("the compositor refused the devices");
  std::cout << "ready" << std::endl;

  std::string line, why;
  while (std::getline(std::cin, line)) {
    if (!act(line, g, keys, pointer, keyboard, why)) {
      std::cout << "error: " << why << std::endl;
      continue;
    }
    // Each action taken before the next: a press lands where the move before it put the cursor.
    if (!synced(display)) return fail("the compositor went away");
    std::cout << "ok" << std::endl;
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  zwlr_virtual_pointer_v1_destroy(pointer);
  synced(display);
  wl_display_disconnect(display);
  return 0;
}
