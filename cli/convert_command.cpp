// Placeholder until the surface layer is built.
#include <cstdio>

#include "commands.h"

namespace cli {

int RunConvert(std::span<const std::string_view>) {
    std::fprintf(stderr, "vscale convert: not available in this build yet\n");
    return kExitFailure;
}

}  // namespace cli
