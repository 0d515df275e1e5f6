// The window title: what the game shows there, and reports that must stay long enough to
// be read before the game's clock writes over them.
#include <deque>
#include <optional>

#include "platform/backend.h"
#include "platform/display.h"

namespace platform {

namespace {

struct Title {
    std::deque<std::string> reports;  // not yet shown
    std::optional<std::string> waiting;
    double reportUntil = -1;  // the report up now stays until then
};

Title& T() {
    static Title title;
    return title;
}

bool Held() {
    return CurrentBackend().Now() < T().reportUntil || !T().reports.empty();
}

}  // namespace

void SetWindowTitle(const std::string& utf8) {
    if (Held()) {
        T().waiting = utf8;
        return;
    }
    CurrentBackend().SetTitle(utf8);
}

void ShowWindowReport(const std::string& utf8) {
    T().reports.push_back(utf8);
    ServeWindowTitle();
}

void ServeWindowTitle() {
    Title& t = T();
    if (t.reportUntil < 0 && t.reports.empty()) return;
    Backend& b = CurrentBackend();
    const double now = b.Now();
    if (now < t.reportUntil) return;
    if (!t.reports.empty()) {
        b.SetTitle(t.reports.front());
        t.reports.pop_front();
        t.reportUntil = now + kReportSeconds;
        return;
    }
    t.reportUntil = -1;
    if (t.waiting) b.SetTitle(*t.waiting);
    t.waiting.reset();
}

void ForgetWindowReports() {
    T() = Title{};
}

}  // namespace platform
