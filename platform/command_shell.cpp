/*
 * Runs other programs and copies files beside the caller, who polls until they are done. Command
 * forks a child whose output comes through non-blocking pipes; Poll empties them and asks whether
 * the child has ended. Copy writes on a worker thread into a scratch file in the working
 * directory, and Place gives the finished file its name through a hard link. Running commands and
 * copies are listed in two registries, each behind its own lock, which EndCommands walks at exit.
 * Scratch names carry the process number, by which SweepScratch tells leftovers from files still
 * in use.
 */
#include "platform/command_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <thread>

#include "platform/files/files.h"
#include "platform/installation.h"

extern char** environ;

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string ErrnoText(int e) {
    return std::error_code(e, std::generic_category()).message();
}

// What is running, so that it ends with the program.
std::mutex registryLock;
// Kept for the whole life of the program, so that what ends at exit can still be looked up.
std::set<Command*>& Commands() {
    static auto* running = new std::set<Command*>;
    return *running;
}

void EndAtExit() {
    // Commands and copies both come through here; the first of either registers the handler, and
    // later ones add nothing.
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(EndCommands); });
}

// The most of a program's output and error kept: the first lines say all, and a chatty
// program cannot make this one hoard its words.
constexpr std::size_t kMostKept = 65536;

std::string RandomTail() {
    static std::mt19937_64 gen{std::random_device{}()};
    char tail[24];
    std::snprintf(tail, sizeof tail, "%016llx", static_cast<unsigned long long>(gen()));
    return tail;
}

}  // namespace

// SweepScratch parses this form, so the two must change together. In process 1234, kind "drop" and
// tail "ab.zat" give ".zat-drop-1234-ab.zat".
std::string ScratchName(const std::string& kind, const std::string& tail) {
    return ".zat-" + kind + "-" + std::to_string(long(::getpid())) + "-" + tail;
}

std::string ProgramBeside(const std::string& name, const std::string& fallback) {
#if !defined(__EMSCRIPTEN__)
    if (const auto self = ProgramDirectory()) {
        const fs::path beside = *self / name;
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
#endif
    if (!fallback.empty() && ::access(fallback.c_str(), X_OK) == 0) return fallback;
    return {};
}

// ---- programs ---------------------------------------------------------------------------

std::unique_ptr<Command> Command::Start(const std::vector<std::string>& argv,
                                        std::string& problem) {
#if defined(__EMSCRIPTEN__)
    (void)argv;
    problem = "no program can be started here";
    return nullptr;
#else
    if (argv.empty()) {
        problem = "no program named";
        return nullptr;
    }
    // Everything the child needs is made before it exists: after fork it may only make
    // calls that are safe in a copy of a program with other threads.
    std::vector<std::string> words = argv;
    // These pointers lead into the strings of `words`, which must stay unchanged until the fork;
    // execve wants the list closed by a null.
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        problem = ErrnoText(errno);
        return nullptr;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        problem = ErrnoText(errno);
        ::close(out[0]);
        ::close(out[1]);
        return nullptr;
    }
    int ready[2];  // closed by exec; carries errno when exec failed
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        problem = ErrnoText(errno);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        return nullptr;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
#if defined(__linux__)
        // Should this program die without ending the child, the child is told.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took hold, no signal would ever come; a changed parent
        // number shows that.
        if (::getppid() != parent) ::_exit(127);
#endif
        // Signals this program blocks or ignores are the child's own business again.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE})
            ::sigaction(signal, &fallback, nullptr);
        // The descriptors dup2 makes at 1 and 2 lack close-on-exec, so they outlive exec while the
        // pipes' own ends close.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(err[1], 2) < 0) {
            const int e = errno;
            (void)!::write(ready[1], &e, sizeof e);
            ::_exit(127);
        }
        ::execve(args[0], args.data(), environ);
        // Reached only when execve failed. The error goes to the parent through `ready`; _exit
        // skips the exit handlers copied from the parent, where EndCommands would signal the
        // parent's other commands.
        const int e = errno;
        (void)!::write(ready[1], &e, sizeof e);
        ::_exit(127);
    }
    // Saved before the closes can change it. The parent must drop its own write ends, or its reads
    // would never see the end of a pipe.
    const int forkErrno = errno;
    ::close(out[1]);
    ::close(err[1]);
    ::close(ready[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::close(ready[0]);
        problem = ErrnoText(forkErrno);
        return nullptr;
    }
    int execErrno = 0;
    ssize_t n;
    // Waits until exec closes the child's end, which reads as 0 bytes, or until the child sends
    // the error that stopped it.
    while ((n = ::read(ready[0], &execErrno, sizeof execErrno)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    std::unique_ptr<Command> c(new Command());
    c->pid_ = pid;
    // From here the Command owns both read ends, so its destructor closes them on the failure path
    // below as well. They are made non-blocking for Drain, which reads until nothing is left.
    c->out_.fd = out[0];
    c->err_.fd = err[0];
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    ::fcntl(err[0], F_SETFL, O_NONBLOCK);
    if (n > 0) {
        // The child is already on its way out, so this wait is short; it leaves no zombie, and the
        // destructor finds nothing to end.
        c->Reap(true);
        problem = ErrnoText(execErrno);
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> hold(registryLock);
        Commands().insert(c.get());
    }
    EndAtExit();
    return c;
#endif
}

Command::~Command() {
    if (!ended_ && pid_ > 0) End();
    for (Stream* s : {&out_, &err_})
        if (s->fd >= 0) ::close(s->fd);
    const std::lock_guard<std::mutex> hold(registryLock);
    Commands().erase(this);
}

void Command::Drain(Stream& s) {
    if (s.fd < 0) return;
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = ::read(s.fd, buffer.data(), buffer.size());
        if (n > 0) {
            // What exceeds the limit is still read and dropped, so the program never stalls on a
            // full pipe. With 65000 bytes kept and 4096 read, 536 are added.
            if (s.text.size() < kMostKept)
                s.text.append(buffer.data(), std::min(std::size_t(n), kMostKept - s.text.size()));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // No bytes means that every writer has closed the pipe. An fd of -1 marks the stream as
        // finished for Poll and the destructor; EAGAIN only means nothing more for now.
        if (n == 0 || errno != EAGAIN) {
            ::close(s.fd);
            s.fd = -1;
        }
        return;
    }
}

// Collects the program's end; with `wait`, waits for it.
bool Command::Reap(bool wait) {
    if (ended_) return true;
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(pid_, &status, wait ? 0 : WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done == 0) return false;
    // Once collected, the process number may be given to another program, so this flag keeps End
    // from signalling it again.
    ended_ = true;
    // An exit with status 3 gives 3; an end by a signal, or a waitpid that failed, gives -1.
    exitCode_ = done == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool Command::Poll() {
    Drain(out_);
    Drain(err_);
    if (!Reap(false)) return false;
    // What it wrote just before it ended is still in the pipes, unless a child of its own
    // holds them open: that is not waited for.
    for (int i = 0; i < 50 && (out_.fd >= 0 || err_.fd >= 0); ++i) {
        Drain(out_);
        Drain(err_);
        if (out_.fd >= 0 || err_.fd >= 0) ::usleep(1000);
    }
    return true;
}

void Command::End(std::chrono::milliseconds grace) {
    // A pid of -1 must not reach kill, which would take it as every process it may signal.
    if (ended_ || pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (!Reap(false)) {
        // Emptying the pipes meanwhile lets a program that writes on its way out finish, rather
        // than block on a full pipe until the deadline.
        Drain(out_);
        Drain(err_);
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            // SIGKILL cannot be caught or ignored, so here it is right to wait for the end.
            Reap(true);
            break;
        }
        ::usleep(2000);
    }
    Drain(out_);
    Drain(err_);
}

// ---- copies -----------------------------------------------------------------------------

struct Copy::State {
    fs::path directory;       // the working directory when the copy began
    std::string scratch;      // its scratch file's name there
    std::string problem;      // why the copy failed, once done
    // Set by the worker as its last step: whoever sees it true may read `problem`, which is not
    // written again.
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    int from = -1, to = -1;
    std::thread worker;
};

namespace {

std::mutex copiesLock;
std::set<Copy::State*>& Copies() {
    static auto* running = new std::set<Copy::State*>;
    return *running;
}

}  // namespace

Copy::Copy(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<Copy> Copy::Start(const fs::path& from, std::string& problem) {
    // Opened without waiting, so that a pipe or a device given as a file cannot hold this
    // program up; only a regular file is copied.
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        problem = ErrnoText(errno);
        return nullptr;
    }
    struct stat st {};
    // Asked of the open descriptor and not of the path, so the file checked is the very file that
    // is read.
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        problem = "it is not a regular file";
        return nullptr;
    }
    ::fcntl(in, F_SETFL, 0);
    auto state = std::make_shared<State>();
    state->directory = WorkingDirectory();
    state->from = in;
    for (int attempt = 0; attempt < 16 && state->to < 0; ++attempt) {
        state->scratch = ScratchName("drop", RandomTail() + ".zat");
        const fs::path path = state->directory / state->scratch;
        state->to = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0644);
        // Only a name already taken is worth another try; another error would most likely meet the
        // next name too.
        if (state->to < 0 && errno != EEXIST) break;
    }
    if (state->to < 0) {
        problem = ErrnoText(errno);
        ::close(in);
        return nullptr;
    }
    {
        const std::lock_guard<std::mutex> hold(copiesLock);
        Copies().insert(state.get());
    }
    EndAtExit();
#if defined(__EMSCRIPTEN__)
    const bool threaded = false;
#else
    const bool threaded = true;
#endif
    // The bare pointer stays good because the Copy's destructor joins the worker before it lets go
    // of the state.
    auto run = [s = state.get()] {
        std::vector<char> buffer(1 << 20);
        for (;;) {
            // Looked at once per block, so a stop takes effect after at most 1 MiB more.
            if (s->stop) {
                s->problem = "stopped";
                break;
            }
            const ssize_t n = ::read(s->from, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                s->problem = ErrnoText(errno);
                break;
            }
            if (n == 0) break;
            ssize_t written = 0;
            // A write may take less than it was given: of 1000 bytes it may take 600, and the next
            // round offers the other 400.
            while (written < n) {
                const ssize_t w = ::write(s->to, buffer.data() + written, std::size_t(n - written));
                if (w < 0 && errno == EINTR) continue;
                if (w < 0) {
                    s->problem = ErrnoText(errno);
                    break;
                }
                written += w;
            }
            // The break above leaves only the writing loop; this one ends the copy.
            if (!s->problem.empty()) break;
        }
        // Some file systems report a failed write only at close. An earlier problem is kept, being
        // the first cause.
        if (::close(s->to) != 0 && s->problem.empty()) s->problem = ErrnoText(errno);
        s->to = -1;
        ::close(s->from);
        s->from = -1;
        s->done = true;
    };
    if (threaded) {
        try {
            state->worker = std::thread(run);
        } catch (const std::system_error&) {
            // With no thread to be had, the copy runs here, and Start returns with it already
            // done.
            run();
        }
    } else {
        run();
    }
    return std::unique_ptr<Copy>(new Copy(state));
}

Copy::~Copy() {
    State& s = *state_;
    // The worker must have ended before the scratch name goes. A placed copy survives, since its
    // own hard link still holds the file.
    s.stop = true;
    if (s.worker.joinable()) s.worker.join();
    ::unlink((s.directory / s.scratch).c_str());
    const std::lock_guard<std::mutex> hold(copiesLock);
    Copies().erase(&s);
}

bool Copy::Poll() {
    if (!state_->done) return false;
    if (state_->worker.joinable()) state_->worker.join();
    return true;
}

const std::string& Copy::problem() const {
    return state_->problem;
}

const std::string& Copy::scratch() const {
    return state_->scratch;
}

std::error_code Copy::Place(const std::string& name) {
    State& s = *state_;
    if (!Poll()) return std::make_error_code(std::errc::resource_unavailable_try_again);
    // The caller gets only a general error here; the cause is in problem().
    if (!s.problem.empty()) return std::make_error_code(std::errc::io_error);
    // A hard link never replaces a file that is there, nor follows a link planted there.
    if (::link((s.directory / s.scratch).c_str(), (s.directory / name).c_str()) != 0)
        return {errno, std::generic_category()};
    return {};
}

// ---- the end ----------------------------------------------------------------------------

void SweepScratch(const fs::path& dir) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string leaf = entry.path().filename().string();
        long pid = 0;
        int at = 0;
        // The %n is not counted in the result and is set only if the dash after the number
        // matched: ".zat-drop-1234-ab.zat" gives 1234 and 15, while ".zat-drop-1234" leaves `at` 0
        // and is passed over.
        if (std::sscanf(leaf.c_str(), ".zat-import-%ld-%n", &pid, &at) != 1 &&
            std::sscanf(leaf.c_str(), ".zat-drop-%ld-%n", &pid, &at) != 1)
            continue;
        if (at == 0 || pid <= 0 || pid == long(::getpid())) continue;
        // Signal 0 only asks whether the process exists. A refusal for lack of permission means it
        // does, so only ESRCH lets the file go.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code gone;
        fs::remove_all(entry.path(), gone);
    }
}

void EndCommands() {
    std::vector<Command*> commands;
    {
        const std::lock_guard<std::mutex> hold(registryLock);
        // The list is copied so that the lock is not held while End waits, up to a second of grace
        // for each command.
        commands.assign(Commands().begin(), Commands().end());
    }
    for (Command* c : commands) c->End(std::chrono::milliseconds(1000));
    std::vector<Copy::State*> copies;
    {
        const std::lock_guard<std::mutex> hold(copiesLock);
        copies.assign(Copies().begin(), Copies().end());
    }
    for (Copy::State* s : copies) {
        s->stop = true;
        // Joining leaves the worker no longer joinable, so a destructor that runs later does not
        // join it twice.
        if (s->worker.joinable()) s->worker.join();
        ::unlink((s->directory / s->scratch).c_str());
    }
}

}  // namespace platform
