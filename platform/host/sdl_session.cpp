// The window's session: the host's settings the window needs before it opens (characters,
// timer slack, the message bus address), and the start and end of the window's thread.
#include <langinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/host/sdl_backend.h"

namespace platform {

namespace {

// A value in a message bus address: bytes other than these few are written as %XX.
std::string BusAddressValue(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || (c && std::strchr("-_/.\\*", c))) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string SessionBusAddress(const char* runtimeDir) {
    if (runtimeDir && *runtimeDir) {
        const std::string socket = std::string(runtimeDir) + "/bus";
        struct stat st {};
        if (::stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
            return "unix:path=" + BusAddressValue(socket);
    }
    return "disabled:";
}

namespace {

// The host library asks the desktop's message bus for an input method and for keeping the
// screen saver away while the window is open. With no bus address in the environment, the
// bus library looks for the user's bus in the runtime folder and, failing that, forks a
// helper to start a bus of its own. A fork while the program's thread goes on is a hazard
// (the child can wait for ever on a lock the other thread held at that moment: the window
// never opens), and a bus started only for this window would serve nothing. So the address
// is settled before the window's thread starts.
void SettleMessageBusAddress() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", SessionBusAddress(std::getenv("XDG_RUNTIME_DIR")).c_str(),
             1);
}

}  // namespace

SdlBackend::SdlBackend(const std::string& title) {
    // An X11 window takes a title beyond ASCII (the dashes, the animation's own title) only
    // from a program whose characters are UTF-8: the user's own character type when it is
    // so, else C.UTF-8. Nothing else of the program depends on it.
    const char* ctype = std::setlocale(LC_CTYPE, "");
    if (!ctype || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // Waits end on time to the tenth of a millisecond: the host may otherwise let a sleep
    // run late by its default slack, which shows as uneven passes.
    ::prctl(PR_SET_TIMERSLACK, 1000UL);
    SetBackend(this);
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    SettleMessageBusAddress();
    // The program goes on with its start-up while the window opens: the first picture it
    // hands over is shown as soon as there is a window to show it in. Signals are for the
    // program's thread, which acts on them: the window's thread (and the host library's
    // threads it starts) block them all.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    thread_ = std::thread(&SdlBackend::WindowMain, this, title);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

SdlBackend::~SdlBackend() {
    if (&CurrentBackend() == this) SetBackend(nullptr);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    WakeWindow();
    thread_.join();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

}  // namespace platform
