// The one way every vscale command reads its arguments: paths and options in
// any order, "--NAME VALUE" options, --help or -h, and "--" after which every
// argument is a path. An argument of two or more characters that begins
// with '-' is an option; "-" alone is a path.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class Arguments {
public:
    // Takes an option's value, or says in a few words why it will not.
    using Take = std::function<std::optional<std::string>(std::string_view value)>;

    // `usage` is the command's usage line, ending in a newline; `print_help`
    // writes its --help text on stdout.
    Arguments(std::string_view command, std::string_view usage, void (*print_help)());

    // An option that takes the argument after it as its value.
    void Option(std::string_view name, Take take);

    // Reads the arguments in order. Gives the exit code when the command ends
    // here: 0 once --help is shown, 2 once a usage error is printed.
    std::optional<int> Parse(std::span<const std::string_view> args);

    // The arguments that are not options, in order.
    const std::vector<std::string>& Paths() const { return paths_; }

    // "vscale COMMAND: message" and the usage line on stderr (the usage line
    // alone for an empty message); gives the usage exit code.
    int UsageError(const std::string& message) const;

private:
    struct ValueOption {
        std::string_view name;
        Take take;
    };

    std::string_view command_;
    std::string_view usage_;
    void (*print_help_)();
    std::vector<ValueOption> options_;
    std::vector<std::string> paths_;
};

// The whole text as one number of type T, or nothing.
template <class T>
std::optional<T> ParseWhole(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace cli
