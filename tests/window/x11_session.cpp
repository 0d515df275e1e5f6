/*
 * Runs a real program against a private Xvfb server. The constructor looks up the tools, Start
 * brings up the server and opens an Xlib connection, and Launch forks the program onto that
 * display. WaitForWindow then yields the window id that the input, title and screenshot calls
 * take, so it must come after a Start that returned true. Windows are read through connection_,
 * while keys and clicks go through short-lived xdotool processes that find the server by display_.
 * server_ and program_ hold the ids of children still to be reaped, and -1 stands for none.
 */
#include "tests/window/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace windowtest {

namespace {

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // With "/usr/bin:/bin" the entries are cut at 0 to 8 and 9 to 13; start then becomes 14, past
    // the size of 13, which ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The steady clock keeps timeouts right when the system time is changed during a test.
double Since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Blocks until the command has ended. argv[0] must be a path, since execv does not search PATH;
// the constructor's lookup provides it.
int RunWait(const std::vector<std::string>& argv, const std::string& display) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A command that could not be executed gives 127, one killed by a signal gives -1, so callers
    // need only compare with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A window's title: _NET_WM_NAME in UTF-8 where it is set, else WM_NAME.
std::string NameOf(Display* d, Window w) {
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length of 1024 counts 32-bit units, so up to 4096 bytes of title are read. A property of
    // another type yields no items, which leaves the title empty and leads on to WM_NAME.
    if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (!title.empty()) return title;
    }
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// Searches depth first, a window before its children, and returns the first exact match. 0 is
// never a window id, so it can mean "not found", also for a window that vanished during the walk.
Window FindByName(Display* d, Window w, const std::string& title) {
    if (NameOf(d, w) == title) return w;
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = FindByName(d, children[i], title);
    if (children) XFree(children);
    return found;
}

}  // namespace

std::string TitleOf(void* display, unsigned long window) {
    return NameOf(static_cast<Display*>(display), window);
}

X11Session::X11Session() {
    xvfb_ = FindOnPath("Xvfb");
    xdotool_ = FindOnPath("xdotool");
    available_ = !xvfb_.empty() && !xdotool_.empty();
    if (!available_) whyNot_ = "Xvfb or xdotool is not installed (./test installs them)";
}

X11Session::~X11Session() {
    // The check matters: kill with -1 would signal every process this user may signal. The waitpid
    // after it keeps the child from staying a zombie.
    if (program_ > 0) {
        ::kill(program_, SIGKILL);
        ::waitpid(program_, nullptr, 0);
    }
    // Closed while the server still runs, because Xlib by default ends the whole process when its
    // connection breaks.
    if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        ::waitpid(server_, nullptr, 0);
    }
}

bool X11Session::Start() {
    // A display number nobody uses: Xvfb writes the one it took to the pipe.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    server_ = ::fork();
    if (server_ == 0) {
        // The server must not outlive the test, nor hold the test's output open.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(pipeFds[0]);
        // The pipe's write end stays open across exec, so the server can be told its number as
        // text.
        const std::string fd = std::to_string(pipeFds[1]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        ::execl(xvfb_.c_str(), xvfb_.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // Our copy of the write end is closed by now, so a server that dies early ends the loop with
    // end of file instead of blocking it. "99" and a newline give ":99".
    std::string number;
    char c;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipeFds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    const auto start = std::chrono::steady_clock::now();
    // The server may not accept connections at once, so opening is retried every 50 ms for up to
    // 10 seconds.
    while (!connection_ && Since(start) < 10) {
        connection_ = XOpenDisplay(display_.c_str());
        // A window that vanished (the program ended) is an answer, not a reason to exit.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (!connection_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return connection_ != nullptr;
}

void X11Session::StopServer() {
    if (connection_) XCloseDisplay(static_cast<Display*>(connection_));
    connection_ = nullptr;
    if (server_ > 0) {
        ::kill(server_, SIGKILL);
        ::waitpid(server_, nullptr, 0);
    }
    // With both members reset, the destructor skips the server. program_ is kept, so WaitForExit
    // can still tell how the program took the loss.
    server_ = -1;
}

// A relative binary or errFile is resolved against workingDir, as the child changes directory
// first. True means only that the fork worked: a failed chdir shows up later as exit code 126, a
// failed exec as 127.
bool X11Session::Launch(const std::string& binary, const std::filesystem::path& workingDir,
                        const std::filesystem::path& errFile,
                        const std::vector<std::string>& args) {
    // Made before the fork: the child only execs.
    std::vector<std::string> words = {binary};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not change or grow from here on.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    program_ = ::fork();
    if (program_ == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("DISPLAY", display_.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        // Under the sanitizers, the host's GL driver leaves allocations behind in modules it
        // has unloaded by the end, where no suppression can name them; the program's own
        // memory is checked by the headless tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Appended last because a later sanitizer option overrides an earlier one: "verbosity=1"
        // becomes "verbosity=1:detect_leaks=0".
        const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
        if (::chdir(workingDir.c_str()) != 0) ::_exit(126);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) {
            ::dup2(err, 1);
            ::dup2(err, 2);
        }
        ::execv(binary.c_str(), argv.data());
        ::_exit(127);
    }
    return program_ > 0;
}

unsigned long X11Session::WaitForWindow(const std::string& title, double seconds) {
    Display* d = static_cast<Display*>(connection_);
    const auto start = std::chrono::steady_clock::now();
    while (Since(start) < seconds) {
        // Each pass searches the tree afresh. A match that is not yet viewable counts as not
        // found, so callers get a window that can be focused and captured.
        if (Window w = FindByName(d, DefaultRootWindow(d), title)) {
            XWindowAttributes a;
            if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

bool X11Session::Key(unsigned long window, const std::string& keys) {
    const std::string id = std::to_string(window);
    // The key command below names no window and so reaches whichever has the focus.
    RunWait({xdotool_, "windowfocus", "--sync", id}, display_);
    std::vector<std::string> argv = {xdotool_, "key", "--delay", "60"};
    size_t start = 0;
    while (start < keys.size()) {
        size_t end = keys.find(' ', start);
        if (end == std::string::npos) end = keys.size();
        // Each name becomes its own argument: "1 Return" gives "1" and "Return". Repeated spaces
        // add nothing.
        if (end > start) argv.push_back(keys.substr(start, end - start));
        start = end + 1;
    }
    return RunWait(argv, display_) == 0;
}

std::string X11Session::Title(unsigned long window) {
    return NameOf(static_cast<Display*>(connection_), window);
}

bool X11Session::Click(unsigned long window, int x, int y, int button) {
    const std::string id = std::to_string(window);
    RunWait({xdotool_, "windowfocus", "--sync", id}, display_);
    // The coordinates are relative to the window, and --sync waits for the pointer to arrive
    // before the click is sent.
    if (RunWait(
            {xdotool_, "mousemove", "--window", id, "--sync", std::to_string(x), std::to_string(y)},
            display_) != 0)
        return false;
    return RunWait({xdotool_, "click", std::to_string(button)}, display_) == 0;
}

bool X11Session::Type(unsigned long window, const std::string& text) {
    const std::string id = std::to_string(window);
    RunWait({xdotool_, "windowfocus", "--sync", id}, display_);
    // The text is one argument, so its spaces are typed, whereas Key splits at them.
    return RunWait({xdotool_, "type", "--delay", "60", text}, display_) == 0;
}

std::optional<Shot> X11Session::Screenshot(unsigned long window) {
    // The window's own contents may live in a GL buffer the server does not read back; the
    // root window shows what is on the screen, so the window's area is cut from it.
    Display* d = static_cast<Display*>(connection_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child;
    // Turns the window's own corner into root coordinates, which the capture below needs.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    // The area must lie wholly on the screen, otherwise the server refuses and the result is
    // nullopt. Windows lying on top are captured too.
    XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(a.width), unsigned(a.height),
                              AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    Shot shot;
    shot.width = a.width;
    shot.height = a.height;
    // Widened before multiplying so the product is not computed in int. At width 640, row 2,
    // column 5 lands at index 1285, as Shot::at expects.
    shot.rgb.resize(size_t(a.width) * size_t(a.height));
    for (int row = 0; row < a.height; ++row)
        for (int col = 0; col < a.width; ++col)
            shot.rgb[size_t(row) * size_t(a.width) + size_t(col)] =
                std::uint32_t(XGetPixel(image, col, row)) & 0xFFFFFFu;
    XDestroyImage(image);
    return shot;
}

std::optional<int> X11Session::WaitForExit(double seconds, long* peakKB) {
    const auto start = std::chrono::steady_clock::now();
    while (Since(start) < seconds) {
        int status = 0;
        rusage usage{};
        // WNOHANG returns 0 while the program runs, which keeps the timeout in force.
        if (::wait4(program_, &status, WNOHANG, &usage) == program_) {
            // The id is free for reuse once reaped, so it is forgotten before the destructor could
            // kill a stranger.
            program_ = -1;
            if (peakKB) *peakKB = usage.ru_maxrss;
            // A death by signal follows the shell's convention: SIGSEGV, 11, gives 139.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

}  // namespace windowtest
