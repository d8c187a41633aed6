// vscale: the scaler's and the zoom demo's engines without a window.

#include <cstdio>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "commands.h"
#include "platform/address_space.h"

namespace {

struct Command {
    std::string_view name;
    std::string_view usage;
    std::string_view summary;
    // Receives the arguments after the command name and returns the process exit code.
    int (*run)(std::span<const std::string_view>);
};

constexpr Command kCommands[] = {
    {"convert", "convert INPUT OUTPUT.bmp",
     "read a BMP, JPEG or GIF picture and save it as a 24-bit BMP", cli::RunConvert},
    {"scale", "scale INPUT OUTPUT.bmp [--method M] [--slider V | --zoom PERCENT | --size WxH] [--repeat N]",
     "resample a picture as Varnok_Scale does", cli::RunScale},
    {"zoom", "zoom INPUT OUTPUT.bmp [--mag TENTHS] [--repeat N]",
     "zoom a picture with Sorvel's bilinear routine", cli::RunZoom},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(out, "usage: vscale COMMAND ARGS...\n\ncommands:\n");
    for (const Command& c : kCommands) {
        // The views are printed with an explicit length, since a string_view need not end in a
        // null; printf wants that length as an int.
        std::fprintf(out, "  vscale %.*s\n      %.*s\n", int(c.usage.size()), c.usage.data(),
                     int(c.summary.size()), c.summary.data());
    }
    std::fprintf(out, "\nvscale COMMAND --help shows the options of one command.\n");
}

}  // namespace

int main(int argc, char** argv) {
    cli::PrepareStandardStreams();
    // A named object, so that it lasts until main returns; a temporary would be gone before the
    // command ran.
    const platform::OneThreadUnderAddressLimit thread_rule;
    // The program name is skipped. The views point into argv, which lives as long as the process.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // A missing command is a usage error, with the help on stderr and exit code 2. Help that was
    // asked for goes to stdout with code 0.
    if (args.empty()) {
        PrintHelp(stderr);
        return cli::kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp(stdout);
        return cli::kExitOk;
    }
    for (const Command& c : kCommands) {
        if (args[0] != c.name) continue;
        try {
            // The list is not empty here, so dropping its first entry is valid: "zoom a.png b.bmp"
            // passes on the two paths. Only std::bad_alloc is caught around the call.
            return c.run(std::span(args).subspan(1));
        } catch (const std::bad_alloc&) {
            // Each command checks the sizes it allocates for; this is the
            // last word when the system still has too little memory.
            std::fprintf(stderr, "vscale %.*s: out of memory\n", int(c.name.size()),
                         c.name.data());
            return cli::kExitFailure;
        }
    }
    std::fprintf(stderr, "vscale: unknown command '%.*s'\n", int(args[0].size()), args[0].data());
    PrintHelp(stderr);
    return cli::kExitUsage;
}
