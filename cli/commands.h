// The commands of vscale. Each takes its own arguments (after the command
// name) and returns the process exit code: 0 success, 1 failure, 2 usage,
// 3 when the file was saved but what the command prints could not be.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

int RunConvert(std::span<const std::string_view> args);
int RunScale(std::span<const std::string_view> args);
int RunZoom(std::span<const std::string_view> args);

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitNotPrinted = 3;

// Ignores SIGPIPE and SIGXFSZ, and holds any standard stream that is closed at
// start, so that no file the tool opens takes its number.
void PrepareStandardStreams();

// "LABEL: X.XXX ms" for one run; for more, "LABEL: median X.XXX ms, min
// Y.YYY ms over N runs". Nothing for none.
void PrintTimes(const char* label, const std::vector<double>& times_ms);

// Called once `saved` is written: flushes what the command printed. When
// stdout is closed or full, says so on stderr and gives kExitNotPrinted; the
// file stays as saved.
int FinishPrinting(const char* command, const std::string& saved);

}  // namespace cli
