// The command line of the small tools: operands only, "--help" and nothing else.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tooloptions {

// Reads `count` operands. "-h" or "--help" prints the usage on standard output and gives
// exit code 0; an unknown option or the wrong number of operands prints what is wrong and
// the usage on standard error and gives 2. "--" ends the options, so that an operand may
// begin with "-". The operands, or the exit code to end with.
struct CommandLine {
    std::vector<std::string> operands;
    std::optional<int> exitCode;
};

inline CommandLine ReadCommandLine(int argc, char** argv, std::string_view tool,
                                   std::string_view usage, std::size_t count) {
    CommandLine line;
    auto refuse = [&](const std::string& why) {
        std::fprintf(stderr, "%.*s: %s\n%.*s", int(tool.size()), tool.data(), why.c_str(),
                     int(usage.size()), usage.data());
        line.exitCode = 2;
        return line;
    };
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            std::fwrite(usage.data(), 1, usage.size(), stdout);
            line.exitCode = 0;
            return line;
        } else if (options && a.size() > 1 && a[0] == '-') {
            return refuse("unknown option '" + a + "'");
        } else {
            line.operands.push_back(a);
        }
    }
    if (line.operands.size() != count)
        return refuse("takes " + std::to_string(count) + (count == 1 ? " operand" : " operands") +
                      ", not " + std::to_string(line.operands.size()));
    return line;
}

}  // namespace tooloptions
