#include "ZATPUZZL/shell/dropped.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "ZAT2/ZAT2.h"
#include "ZATPUZZL/shell/names.h"
#include "ZATPUZZL/shell/register.h"
#include "platform/command_shell.h"
#include "platform/display.h"
#include "platform/drop.h"
#include "platform/files/files.h"

namespace zatpuzzl {

namespace {

using Clock = std::chrono::steady_clock;

// One drop at work: an import run as a program, or a container being copied.
struct Job {
    std::string leaf;  // the dropped file's name, for the report
    std::string name;  // a copy's name in the working directory
    std::unique_ptr<platform::Command> import;
    std::unique_ptr<platform::Copy> copy;
    Clock::time_point began;
};

std::optional<Job> running;
std::deque<std::string> reports;
bool listening = false;
std::chrono::milliseconds timeLimit = kDropTimeLimit;

void Finish(const std::string& report) {
    if (listening)
        reports.push_back(report);
    else
        platform::ShowWindowReport(report);
}

std::string Leaf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    return Leaf(line.substr(into + 6));
}

std::string LimitText() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
    if (seconds >= 120 && seconds % 60 == 0) return std::to_string(seconds / 60) + " minutes";
    if (seconds <= 1) return "1 second";
    return std::to_string(seconds) + " seconds";
}

// Why a container of this name would be refused when chosen, or the empty text: what the
// chooser checks before it registers one, and a file of the name already there.
std::string NameProblem(const std::string& name) {
    if (std::string problem = RegistrationProblem(name); !problem.empty()) return problem;
    if (platform::FileExists(name)) return name + " is already there";
    return {};
}

// A container is copied in beside the game, under its own name, never over a file there.
std::string StartCopy(const std::string& path) {
    const std::string name = Leaf(path);
    if (std::string problem = NameProblem(name); !problem.empty()) return problem;
    std::string problem;
    auto copy = platform::Copy::Start(path, problem);
    if (!copy) return "Cannot copy " + name + ": " + problem;
    running = Job{name, name, nullptr, std::move(copy), Clock::now()};
    return {};
}

std::string StartImport(const std::string& path) {
    const std::string leaf = Leaf(path);
#ifdef ZAT_TOOL_PATH
    const std::string importer = platform::ProgramBeside("zat", ZAT_TOOL_PATH);
#else
    const std::string importer = platform::ProgramBeside("zat");
#endif
    if (importer.empty()) return "Cannot import " + leaf + ": zat is not installed";
    std::string problem;
    auto command = platform::Command::Start(
        {importer, "import", "-q", "-o", platform::WorkingDirectory().string() + "/", "--", path},
        problem);
    if (!command) return "Cannot import " + leaf + ": " + problem;
    running = Job{leaf, {}, std::move(command), nullptr, Clock::now()};
    return {};
}

// The report of the finished copy: placed under its name when it is a sound container.
std::string CopyReport(Job& job) {
    std::string report;
    if (!job.copy->problem().empty())
        report = "Cannot copy " + job.name + ": " + job.copy->problem();
    else if (!zat2::ContainerSound(job.copy->scratch()))
        report = job.name + " is no animation container";
    else if (const std::string problem = NameProblem(job.name); !problem.empty())
        report = problem;
    else if (const std::error_code placed = job.copy->Place(job.name); placed)
        report = placed == std::errc::file_exists ? job.name + " is already there"
                                                  : "Cannot copy " + job.name + ": " +
                                                        placed.message();
    else
        report = "Added " + job.name;
    return report;
}

std::string ImportReport(const platform::Command& c, const std::string& leaf) {
    const std::string name = ImportedName(c.output());
    if (c.exitCode() == 0 && !name.empty()) {
        // Of a damaged file the frames before the damage were taken: the report says so.
        const std::string note = FirstLine(c.errors());
        if (note.find(": the rest of it is damaged;") != std::string::npos)
            return "Added " + name + " from the part of " + leaf + " before its damage";
        return "Added " + name;
    }
    if (!c.errors().empty()) return FirstLine(c.errors());
    return "The import of the file ended without a word";
}

// Collects the running drop once it ended or ran out of time; true when it is over.
bool Collect() {
    Job& job = *running;
    const bool over = Clock::now() - job.began > timeLimit;
    std::string report;
    if (job.import) {
        if (!job.import->Poll()) {
            if (!over) return false;
            job.import->End();
            report = job.leaf + ": the import took longer than " + LimitText() + " and was stopped";
        } else {
            report = ImportReport(*job.import, job.leaf);
        }
    } else {
        if (!job.copy->Poll()) {
            if (!over) return false;
            report = job.leaf + ": the copy took longer than " + LimitText() + " and was stopped";
        } else {
            report = CopyReport(job);
        }
    }
    running.reset();
    // A stopped importer may have had no time to take its scratch folder away.
    platform::SweepScratch(platform::WorkingDirectory());
    Finish(report);
    return true;
}

}  // namespace

void ServeDroppedFiles() {
    if (running && !Collect()) return;
    std::string path;
    while (!running && platform::TakeDroppedFile(path)) {
        const std::string report = IsContainerName(path) ? StartCopy(path) : StartImport(path);
        if (!report.empty()) Finish(report);
    }
    if (const std::size_t lost = platform::TakeLostDropCount(); lost > 0)
        Finish(std::to_string(lost) + (lost == 1 ? " dropped file was" : " dropped files were") +
               " not taken: drop " + (lost == 1 ? "it" : "them") + " again");
}

void AcceptDrops() {
    platform::SweepScratch(platform::WorkingDirectory());
    platform::SetDropHandler(ServeDroppedFiles);
}

void ListenForDrops(bool on) {
    listening = on;
    if (on) return;
    for (; !reports.empty(); reports.pop_front()) platform::ShowWindowReport(reports.front());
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

void SetDropTimeLimit(std::chrono::milliseconds limit) {
    timeLimit = limit;
}

void EndDrops() {
    running.reset();
    platform::ClearDroppedFiles();
    reports.clear();
    platform::SweepScratch(platform::WorkingDirectory());
}

}  // namespace zatpuzzl
