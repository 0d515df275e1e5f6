// The chooser on a working directory made from the input: set files with arbitrary lines,
// loose names (containers among them), and an answer typed at its questions.
//
// Input: the first byte picks the answer; the rest is entries separated by 0x00, each a
// file name, 0x01, and the file's bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ZATPUZZL/shell/chooser.h"
#include "ZATPUZZL/shell/panel.h"
#include "fuzz/fuzz_support.h"
#include "graphics/graphics.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/headless_backend.h"
#include "platform/keyboard.h"

namespace fs = std::filesystem;

namespace {

// A file name the input may give: one part inside the working directory, nothing hidden.
std::string SafeName(std::string name) {
    for (char& c : name)
        if (c == '/' || c == '\0' || c == '\\') c = '_';
    if (name.empty() || name == "." || name == ".." || name.front() == '.') name.insert(0, "f");
    if (name.size() > 40) name.resize(40);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::Prepare();
    const fs::path dir = platform::WorkingDirectory();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    if (size == 0) return 0;

    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    int files = 0;
    for (size_t start = 0; start <= rest.size() && files < 60; ++files) {
        size_t end = rest.find('\0', start);
        if (end == std::string::npos) end = rest.size();
        const std::string entry = rest.substr(start, end - start);
        const size_t split = entry.find('\x01');
        const std::string name = SafeName(entry.substr(0, split));
        std::ofstream(dir / name, std::ios::binary)
            << (split == std::string::npos ? std::string() : entry.substr(split + 1));
        start = end + 1;
    }

    // The answer: a number of the first page, "m" for the next page, or Esc; then a title
    // for a registration; Esc for any question asked again.
    auto& backend = dynamic_cast<platform::HeadlessBackend&>(platform::CurrentBackend());
    backend.ClearScript();
    platform::ClearKeyBuffer();
    const int pick = data[0];
    if (pick < 200) {
        backend.ScriptText(std::to_string(pick % 45) + "\r");
    } else if (pick < 230) {
        backend.ScriptText("m\r" + std::to_string(pick % 7) + "\r");
    } else {
        backend.Script({"\x1B"});
    }
    backend.ScriptText("Fuzz\r");
    for (int i = 0; i < 12; ++i) backend.Script({"\x1B"});
    backend.SetTimeLimit(backend.Now() + 3600);

    graphics::DetectAdapter();
    platform::ConsoleMenuScreen();
    zatpuzzl::DrawPanel(25);
    std::string chosenDirectory;
    zatpuzzl::ChooseAnimation(chosenDirectory);
    platform::CloseAllFiles();
    return 0;
}
