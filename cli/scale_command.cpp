// Placeholder until the engine behind this command is built.
#include <cstdio>

#include "commands.h"

namespace cli {

int RunScale(std::span<const std::string_view>) {
    std::fprintf(stderr, "vscale scale: not available in this build yet\n");
    return kExitFailure;
}

}  // namespace cli
