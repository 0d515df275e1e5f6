#include "ZATPUZZL/shell/dropped.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/shell/set_file.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/files/files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace zatpuzzl {

namespace {

// The importer: beside the game's own program when installed, else where the build put it.
std::string ImporterPath() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path() / "zat";
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
#ifdef ZAT_TOOL_PATH
    if (::access(ZAT_TOOL_PATH, X_OK) == 0) return ZAT_TOOL_PATH;
#endif
    return {};
}

struct Import {
    pid_t pid = -1;
    int out = -1;  // the child's standard output and error, read as they come
    int err = -1;
    std::string outText, errText;
};

std::optional<Import> running;
std::deque<std::string> reports;
bool listening = false;

void Finish(const std::string& report) {
    if (listening)
        reports.push_back(report);
    else
        platform::SetWindowTitle(report);
}

void Drain(int& fd, std::string& text) {
    if (fd < 0) return;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            // The first lines say all; a chatty child cannot make the game hoard its output.
            if (text.size() < 65536) text.append(buffer.data(), std::size_t(n));
            continue;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ::close(fd);
            fd = -1;
        }
        return;
    }
}

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (line.rfind("zat: ", 0) == 0) line.erase(0, 5);
    return line;
}

// "imported N frames (W x H) into PATH": the name the container got.
std::string ImportedName(const std::string& out) {
    const std::string line = out.substr(0, out.find('\n'));
    const std::size_t into = line.rfind(" into ");
    if (into == std::string::npos) return {};
    return fs::path(line.substr(into + 6)).filename().string();
}

std::string Leaf(const std::string& path) {
    return fs::path(path).filename().string();
}

bool IsContainerName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".zat";
}

// A container is copied in under its own name, never over a file that is there.
std::string CopyContainer(const std::string& path) {
    const std::string name = Leaf(path);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return name + " is not a file";
    const std::size_t dot = name.find('.');
    if (dot != name.rfind('.') || !BaseAllowed(name.substr(0, dot)))
        return "Rename " + name + ": its name may hold one dot only";
    if (platform::FileExists(name)) return name + " is already there";
    const fs::path work = platform::WorkingDirectory();
    const std::string scratch = ".zat-drop-" + std::to_string(::getpid()) + ".zat";
    fs::copy_file(path, work / scratch, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        fs::remove(work / scratch, ec);
        return "Cannot copy " + name + ": " + ec.message();
    }
    std::string report;
    if (!zat2::ContainerSound(scratch))
        report = name + " is no animation container";
    else if (::link((work / scratch).c_str(), (work / name).c_str()) != 0)
        report = "Cannot copy " + name + ": " +
                 std::error_code(errno, std::generic_category()).message();
    else
        report = "Added " + name;
    fs::remove(work / scratch, ec);
    return report;
}

std::string Start(const std::string& path) {
    const std::string importer = ImporterPath();
    if (importer.empty()) return "Cannot import " + Leaf(path) + ": zat is not installed";
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return "Cannot import " + Leaf(path);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return "Cannot import " + Leaf(path);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The words go to the importer as they are: no shell sees the dropped name.
    std::vector<std::string> words = {
        importer, "import", "-q", "-o", platform::WorkingDirectory().string() + "/", "--", path};
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, importer.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return "Cannot import " + Leaf(path) + ": " +
               std::error_code(spawned, std::generic_category()).message();
    }
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    running = Import{pid, out[0], err[0], {}, {}};
    return {};
}

// Collects the running import once it ended; true when it did.
bool Collect() {
    Drain(running->out, running->outText);
    Drain(running->err, running->errText);
    int status = 0;
    const pid_t done = ::waitpid(running->pid, &status, WNOHANG);
    if (done == 0) return false;
    while (running->out >= 0 || running->err >= 0) {
        Drain(running->out, running->outText);
        Drain(running->err, running->errText);
        if (running->out >= 0 || running->err >= 0) ::usleep(1000);
    }
    std::string report;
    const std::string name = ImportedName(running->outText);
    if (done == running->pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !name.empty())
        report = "Added " + name;
    else if (!running->errText.empty())
        report = FirstLine(running->errText);
    else
        report = "The import ended without a word";
    running.reset();
    Finish(report);
    return true;
}

}  // namespace

void ServeDroppedFiles() {
    if (running && !Collect()) return;
    std::string path;
    while (!running && platform::TakeDroppedFile(path)) {
        const std::string report = IsContainerName(path) ? CopyContainer(path) : Start(path);
        if (!report.empty()) Finish(report);
    }
}

void AcceptDrops() {
    platform::SetDropHandler(ServeDroppedFiles);
}

void ListenForDrops(bool on) {
    listening = on;
    if (on) return;
    for (; !reports.empty(); reports.pop_front()) platform::SetWindowTitle(reports.front());
}

bool DropReportWaiting() {
    return listening && !reports.empty();
}

std::string TakeDropReport() {
    if (reports.empty()) return {};
    std::string report = std::move(reports.front());
    reports.pop_front();
    return report;
}

}  // namespace zatpuzzl
