// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/x11_clipboard.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <chrono>
#include <climits>
#include <thread>
#include <type_traits>
#include <utility>

namespace gambitry::sdl {
namespace {

// SDL loads the X library itself; its functions are reached through the
// copy already loaded, so the program links no X library of its own.
struct Xlib {
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XGetSelectionOwner) GetSelectionOwner = nullptr;
  decltype(&XConvertSelection) ConvertSelection = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&XDeleteProperty) DeleteProperty = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XFlush) Flush = nullptr;

  bool Load() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return false;
    const auto get = [x11](auto& f, const char* name) {
      f = reinterpret_cast<std::decay_t<decltype(f)>>(dlsym(x11, name));
    };
    get(InternAtom, "XInternAtom");
    get(GetSelectionOwner, "XGetSelectionOwner");
    get(ConvertSelection, "XConvertSelection");
    get(GetWindowProperty, "XGetWindowProperty");
    get(DeleteProperty, "XDeleteProperty");
    get(Free, "XFree");
    get(Flush, "XFlush");
    dlclose(x11);  // still loaded by SDL
    return InternAtom && GetSelectionOwner && ConvertSelection && GetWindowProperty && DeleteProperty &&
           Free && Flush;
  }
};

struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;
};

// The property as it stands (its type None while there is none); delete
// takes it off once read whole.
bool ReadProperty(const Xlib& x, Display* display, Window window, Atom name, bool remove, Property& out) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (x.GetWindowProperty(display, window, name, 0, LONG_MAX / 4, remove ? True : False, AnyPropertyType,
                          &type, &format, &items, &after, &data) != Success)
    return false;
  out.type = type;
  out.format = format;
  out.bytes.clear();
  if (data != nullptr) {
    if (format == 8) out.bytes.assign(reinterpret_cast<const char*>(data), items);
    x.Free(data);
  }
  return true;
}

// Waits, polling the server, until the property is there; false after
// seconds without it (an owner that refused or went away).
bool AwaitProperty(const Xlib& x, Display* display, Window window, Atom name, double seconds, Property& out) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (!ReadProperty(x, display, window, name, false, out)) return false;
    if (out.type != None) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    SDL_PumpEvents();  // SDL's own clipboard answers in its event handling
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool ReadX11Clipboard(SDL_Window* window, size_t most, std::string& text) {
  text.clear();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
  Xlib x;
  if (!x.Load()) return false;
  Display* display = info.info.x11.display;
  const Window own = info.info.x11.window;
  const Atom clipboard = x.InternAtom(display, "CLIPBOARD", False);
  const Atom utf8 = x.InternAtom(display, "UTF8_STRING", False);
  const Atom incr = x.InternAtom(display, "INCR", False);
  const Atom target = x.InternAtom(display, "gambitry_clipboard", False);
  if (x.GetSelectionOwner(display, clipboard) == None) return false;
  x.DeleteProperty(display, own, target);
  x.ConvertSelection(display, clipboard, utf8, target, own, CurrentTime);
  x.Flush(display);
  Property p;
  const bool answered = AwaitProperty(x, display, own, target, 1.0, p);
  if (answered && p.type != incr) {
    text = std::move(p.bytes);
    if (text.size() > most) text.resize(most + 1);
  }
  x.DeleteProperty(display, own, target);
  x.Flush(display);
  if (!answered || p.type != incr) return true;
  // The owner sends the next part each time the property is deleted; an
  // empty part ends the text.
  while (text.size() <= most) {
    if (!AwaitProperty(x, display, own, target, 2.0, p)) break;
    if (!ReadProperty(x, display, own, target, true, p)) break;
    x.Flush(display);
    if (p.bytes.empty()) break;
    text += p.bytes;
  }
  if (text.size() > most) text.resize(most + 1);
  return true;
}

}  // namespace gambitry::sdl
