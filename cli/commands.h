// The commands of vscale. Each takes its own arguments (after the command
// name) and returns the process exit code: 0 success, 1 failure, 2 usage.
#pragma once

#include <span>
#include <string_view>

namespace cli {

int RunConvert(std::span<const std::string_view> args);
int RunScale(std::span<const std::string_view> args);
int RunZoom(std::span<const std::string_view> args);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace cli
