// A small X client for the launcher's test: it connects to the display
// twice in turn, as a test program that starts and stops its window library
// between cases does. The first connection leaves a mark on the root window
// and closes; the second must find that mark (a server that reset when its
// last client left has lost it, and one that is not the launcher's own
// never had it) and a root window of the size the launcher asked for.
//   x_client WIDTH HEIGHT
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int fail(const std::string& what) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "x_client on %s: %s\n", display ? display : "(no DISPLAY)", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: x_client WIDTH HEIGHT");
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string mark = "left by " + std::to_string(::getpid());

    Display* first = XOpenDisplay(nullptr);
    if (!first) return fail("cannot open the display");
    const Atom name = XInternAtom(first, "QAR_OWN_X_MARK", False);
    XChangeProperty(first, DefaultRootWindow(first), name, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(mark.data()), int(mark.size()));
    XSync(first, False);
    XCloseDisplay(first);
    // Time for the server to see the last client go, and reset if it does.
    ::usleep(200'000);

    Display* second = XOpenDisplay(nullptr);
    if (!second) return fail("cannot open the display a second time");
    const Screen* screen = DefaultScreenOfDisplay(second);
    std::string found;
    const Atom again = XInternAtom(second, "QAR_OWN_X_MARK", True);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (again != 0 &&
        XGetWindowProperty(second, DefaultRootWindow(second), again, 0, 256, False, XA_STRING, &type, &format,
                           &count, &after, &data) == Success &&
        data)
        found.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    const int got_width = WidthOfScreen(screen), got_height = HeightOfScreen(screen);
    XCloseDisplay(second);

    if (got_width != width || got_height != height)
        return fail("a root window of " + std::to_string(got_width) + "x" + std::to_string(got_height) +
                    ", not the launcher's " + std::to_string(width) + "x" + std::to_string(height));
    if (found != mark) return fail("the first connection's mark is gone: the server reset between its clients");
    return 0;
}
