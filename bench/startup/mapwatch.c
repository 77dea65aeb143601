/* Prints "<CLOCK_MONOTONIC ns> <_NET_WM_PID or 0> <width> <height>" for each top-level window mapped on
 * the display. Without a window manager a top-level is a child of the root, so watching the root's
 * substructure sees every map the moment the X server performs it. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <time.h>

static int ignore_error(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0; /* a window may be gone before its attributes are read */
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "mapwatch: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_error);
  Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  puts("ready");
  fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify || event.xmap.override_redirect)
      continue;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    XWindowAttributes attributes = {0};
    XGetWindowAttributes(display, event.xmap.window, &attributes);
    unsigned long pid = 0;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    if (XGetWindowProperty(display, event.xmap.window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &value) == Success &&
        value) {
      if (count == 1 && format == 32)
        pid = *(unsigned long*)value;
      XFree(value);
    }
    printf("%lld %lu %d %d\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec, pid, attributes.width,
           attributes.height);
    fflush(stdout);
  }
}
