// SPDX-License-Identifier: GPL-3.0-or-later
// Another X client that makes trouble for the program's window.
//   x_trouble destroy WINDOW   destroys the window (any client may)
//   x_trouble orphan-request   asks the CLIPBOARD's owner for its text into
//                              a window destroyed at once, so the owner's
//                              answer names a window that is gone
// Exit status 0 when done, 2 when the display cannot be opened or the
// arguments are wrong.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("x_trouble: cannot open the display\n", stderr);
    return 2;
  }
  if (argc == 3 && std::strcmp(argv[1], "destroy") == 0) {
    XDestroyWindow(display, static_cast<Window>(std::strtoul(argv[2], nullptr, 0)));
  } else if (argc == 2 && std::strcmp(argv[1], "orphan-request") == 0) {
    const Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, XInternAtom(display, "CLIPBOARD", False),
                      XInternAtom(display, "UTF8_STRING", False), XInternAtom(display, "X_TROUBLE", False), w,
                      CurrentTime);
    XSync(display, False);
    XDestroyWindow(display, w);
  } else {
    std::fputs("usage: x_trouble destroy WINDOW | orphan-request\n", stderr);
    XCloseDisplay(display);
    return 2;
  }
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
