// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace gambitry::sdl {
namespace {

// The first twenty errors are printed whole and the next one gives way to a single closing notice,
// so a repeating error cannot flood standard error.
constexpr int kMostNoted = 20;

using ErrorText = int (*)(Display*, int, char*, int);
using DatabaseText = int (*)(Display*, const char*, const char*, const char*, char*, int);
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// One window, one process: what the handler needs, set once.
struct Caught {
  Window window = 0;
  void (*lost)(const char*) = nullptr;
  ErrorText error_text = nullptr;
  DatabaseText database_text = nullptr;
  int noted = 0;
};

// An X error handler is given no pointer of the caller's own, so CatchXErrors and OnXError share
// their state through this one static.
Caught& Catch() {
  static Caught caught;
  return caught;
}

// "BadWindow (invalid Window parameter) on X_SendEvent", as the X library
// names them itself; neither lookup sends anything to the server.
std::string Describe(Display* display, const XErrorEvent& e) {
  const Caught& c = Catch();
  char what[160] = "";
  if (c.error_text != nullptr) c.error_text(display, e.error_code, what, sizeof what);
  std::string text = what[0] != '\0' ? what : "error " + std::to_string(e.error_code);
  const std::string number = std::to_string(e.request_code);
  char request[96] = "";
  // The number is both the key and the default text, so a request the database does not list comes
  // out as its bare number; "request 150" appears when the buffer stays empty, as when the lookup
  // function was not found.
  if (c.database_text != nullptr)
    c.database_text(display, "XRequest", number.c_str(), number.c_str(), request, sizeof request);
  text += " on ";
  text += request[0] != '\0' ? request : "request " + number;
  char resource[32];
  std::snprintf(resource, sizeof resource, " (resource 0x%lx)", e.resourceid);
  return text + resource;
}

int OnXError(Display* display, XErrorEvent* e) {
  Caught& c = Catch();
  const std::string text = "X error " + Describe(display, *e);
  const bool window_gone =
      (e->error_code == BadWindow || e->error_code == BadDrawable) && e->resourceid == c.window;
  if (window_gone && c.lost != nullptr) c.lost((text + ": the window is gone").c_str());
  if (c.noted < kMostNoted) {
    std::fprintf(stderr, "gambitry: %s; play goes on\n", text.c_str());
  } else if (c.noted == kMostNoted) {
    std::fputs("gambitry: more X errors, not shown\n", stderr);
  }
  ++c.noted;
  return 0;
}

}  // namespace

void CatchXErrors(SDL_Window* window, void (*lost)(const char* why)) {
  SDL_SysWMinfo info;
  // The version must be filled in before SDL_GetWindowWMInfo, which checks it to learn which
  // layout the caller was built with.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return;
  // SDL loads the X library itself: the copy already loaded is the one.
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  Caught& c = Catch();
  // The state is filled before the handler is installed, since OnXError reads it from the first
  // error on.
  c.window = info.info.x11.window;
  c.lost = lost;
  c.error_text = reinterpret_cast<ErrorText>(dlsym(x11, "XGetErrorText"));
  c.database_text = reinterpret_cast<DatabaseText>(dlsym(x11, "XGetErrorDatabaseText"));
  if (auto* set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) set(OnXError);
  // This gives back only the reference taken above; SDL's own keeps the library loaded, so the
  // stored function pointers stay valid.
  dlclose(x11);
}

}  // namespace gambitry::sdl
