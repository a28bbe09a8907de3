// The drawing window's zoom and pan steps as a user meets them: the reader
// runs on an X server of its own (Xvfb), each key goes in as an XTEST event
// (as a keyboard's would, with the pointer resting on the drawing), and the
// window's pixels are read back from the server until they first change and
// until they are still. Events in, pixels out: nothing of the program is
// asked how it is doing.
//
//   x_steps_bench [RECORDS [any|large [PROGRAM]]]   (1,000,000 records of any shape; Tarnwick)
//
// A million records of any shape cover the middle of the whole sheet's
// picture in white: a zoom into it moved and scaled is the same pixels, and
// the first change is the exact picture. The bench's large drawing (`large`)
// leaves room between its elements.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// A child process, ended (SIGTERM) when this goes.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
        int passFd = -1) {
    pid_ = ::fork();
    if (pid_ == 0) {
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      if (passFd >= 0) ::dup2(passFd, 3);
      std::vector<char*> argv;
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      std::_Exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

 private:
  pid_t pid_ = -1;
};

// The top-level window named `name`, once it is mapped.
std::optional<Window> FindWindow(Display* display, const char* name) {
  Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* title = nullptr;
    XWindowAttributes attributes{};
    if (XFetchName(display, children[i], &title) && title) {
      if (std::strcmp(title, name) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(title);
    }
  }
  if (children) XFree(children);
  return found;
}

// A digest of the window's pixels as the server holds them, the status line
// at its foot left out: the drawing's pixels, not the place under the pointer.
std::size_t PixelsDigest(Display* display, Window window) {
  constexpr int kStatusLine = 40;
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, std::max(1, attributes.height - kStatusLine),
                            AllPlanes, ZPixmap);
  if (!image) return 0;
  const std::size_t digest = std::hash<std::string_view>{}(
      std::string_view(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height));
  XDestroyImage(image);
  return digest;
}

// Until the pixels have not changed for `still` ms (at most `most` ms);
// the time of the last change.
double WaitUntilStill(Display* display, Window window, double stillMs, double mostMs) {
  const auto start = Clock::now();
  std::size_t last = PixelsDigest(display, window);
  double changedAt = 0;
  while (MsSince(start) - changedAt < stillMs && MsSince(start) < mostMs) {
    const std::size_t now = PixelsDigest(display, window);
    if (now != last) {
      last = now;
      changedAt = MsSince(start);
    }
  }
  return changedAt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const bool any = argc <= 2 || std::string(argv[2]) != "large";
  const std::string program = argc > 3 ? argv[3] : TARNWICK_PATH;
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, any ? dwg::test::AnyShapeDrawing(3, records) : dwg::test::LargeDrawing(records));
  std::printf("drawing: %zu records %s; %s on Xvfb\n", records, any ? "of any shape" : "(the bench's)", program.c_str());

  int displayPipe[2];
  if (::pipe(displayPipe) != 0) return 1;
  const Child server({"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                      "-noreset"},
                     {}, displayPipe[1]);
  ::close(displayPipe[1]);
  char number[16] = {};
  const ssize_t got = ::read(displayPipe[0], number, sizeof number - 1);
  ::close(displayPipe[0]);
  if (got <= 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  const std::string displayName = ":" + std::string(number, std::strcspn(number, "\n"));
  Display* display = XOpenDisplay(displayName.c_str());
  if (!display) {
    std::fprintf(stderr, "cannot open display %s\n", displayName.c_str());
    return 1;
  }
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
    std::fprintf(stderr, "the X server has no XTEST\n");
    return 1;
  }

  const auto openStart = Clock::now();
  const Child reader({program, drawing}, {{"DISPLAY", displayName}, {"QT_QPA_PLATFORM", "xcb"}});
  std::optional<Window> window;
  while (!(window = FindWindow(display, "Drawing Graphics")) && MsSince(openStart) < 60000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!window) {
    std::fprintf(stderr, "no drawing window\n");
    return 1;
  }
  const double shownAt = MsSince(openStart);
  const double stillAt = WaitUntilStill(display, *window, 2000, 60000);
  std::printf("open: the drawing window mapped after %.0f ms, its pixels still %.0f ms later\n", shownAt, stillAt);

  // Keys go to the drawing window, the pointer on the middle of it.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, *window, &attributes);
  Window child = 0;
  int rootX = 0, rootY = 0;
  XTranslateCoordinates(display, *window, DefaultRootWindow(display), attributes.width / 2, attributes.height / 2,
                        &rootX, &rootY, &child);
  XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
  XSetInputFocus(display, *window, RevertToParent, CurrentTime);
  XSync(display, False);
  WaitUntilStill(display, *window, 500, 5000);

  const std::vector<std::pair<const char*, KeySym>> steps = {
      {"+ (zoom in)", XK_KP_Add}, {"+", XK_KP_Add},       {"+", XK_KP_Add},         {"left arrow", XK_Left},
      {"right arrow", XK_Right},  {"up arrow", XK_Up},    {"down arrow", XK_Down},  {"- (zoom out)", XK_KP_Subtract},
      {"-", XK_KP_Subtract},      {"-", XK_KP_Subtract},  {"+", XK_KP_Add},         {"+", XK_KP_Add},
      {"+", XK_KP_Add},           {"+", XK_KP_Add},       {"-", XK_KP_Subtract},    {"Home", XK_Home},
  };
  std::printf("%-16s %14s %14s\n", "step", "first change", "still");
  double worstFirst = 0;
  std::vector<double> stills;
  for (const auto& [name, key] : steps) {
    const std::size_t before = PixelsDigest(display, *window);
    const KeyCode code = XKeysymToKeycode(display, key);
    const auto start = Clock::now();
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XFlush(display);
    double first = -1;
    while (MsSince(start) < 30000) {
      if (PixelsDigest(display, *window) != before) {
        first = MsSince(start);
        break;
      }
    }
    const double still = first < 0 ? -1 : first + WaitUntilStill(display, *window, 1500, 30000);
    worstFirst = std::max(worstFirst, first);
    stills.push_back(still);
    std::printf("%-16s %11.1f ms %11.1f ms\n", name, first, still);
  }
  std::sort(stills.begin(), stills.end());
  std::printf("worst first change %.1f ms; the picture still after %.1f ms (median)\n", worstFirst,
              stills[stills.size() / 2]);
  XCloseDisplay(display);
  return 0;
}
