/*
 * Sorts a command's arguments into stored paths and calls to the handlers registered for its
 * options. Options have to be registered before Parse, which looks each one up by its exact name.
 * An empty result lets the command go on; an exit code ends it. The command name and usage are
 * kept as views, so their text has to outlive the object.
 */
#include "arguments.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "commands.h"

namespace cli {

Arguments::Arguments(std::string_view command, std::string_view usage, void (*print_help)())
    : command_(command), usage_(usage), print_help_(print_help) {}

void Arguments::Option(std::string_view name, Take take) {
    options_.push_back({name, std::move(take)});
}

std::optional<int> Arguments::Parse(std::span<const std::string_view> args) {
    bool options_ended = false;
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string_view arg = args[n];
        // The length is tested before arg[0] is read, so an empty argument is stored as a path.
        if (options_ended || arg.size() < 2 || arg[0] != '-') {
            paths_.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            options_ended = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            print_help_();
            return kExitOk;
        }
        const auto option = std::find_if(options_.begin(), options_.end(),
                                         [&](const ValueOption& o) { return o.name == arg; });
        if (option == options_.end()) {
            return UsageError("unknown option '" + std::string(arg) + "'");
        }
        if (n + 1 == args.size()) return UsageError(std::string(arg) + " needs a value");
        // The value is taken as it stands, even with a leading '-': "--slider -5" hands "-5" to
        // the handler.
        if (auto refused = option->take(args[++n])) return UsageError(*refused);
    }
    return std::nullopt;
}

int Arguments::UsageError(const std::string& message) const {
    if (!message.empty()) {
        std::fprintf(stderr, "vscale %.*s: %s\n", int(command_.size()), command_.data(),
                     message.c_str());
    }
    std::fwrite(usage_.data(), 1, usage_.size(), stderr);
    return kExitUsage;
}

}  // namespace cli
