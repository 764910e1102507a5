#pragma once
// The one formatter for texts with placeholders (formats from the string tables and the data layer's
// labels): "%@" any value as text, "%d" "%i" "%ld" "%li" "%lu" "%u" integers, "%f" and "%.Nf" reals, "%%".
// Arguments are typed, so a format from data can never read memory it was not given. "%@" takes any
// argument and a real placeholder takes integers too; a missing argument, a text for a number, a real for
// an integer placeholder, or an unsupported placeholder (widths, flags, "%s", "%x", ...) writes a visible
// "<...>" mark instead. Each placeholder takes the next argument. Stateless; any thread.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// One argument: a text, a signed or unsigned integer, or a real.
class FormatArg {
public:
    using Value = std::variant<std::string, int64_t, uint64_t, double>;

    FormatArg(std::string text) : value_(std::move(text)) {}
    FormatArg(std::string_view text) : value_(std::string(text)) {}
    FormatArg(const char* text) : value_(std::string(text ? text : "(null)")) {}
    template <std::signed_integral T>
    FormatArg(T number) : value_(static_cast<int64_t>(number)) {}
    template <std::unsigned_integral T>
    FormatArg(T number) : value_(static_cast<uint64_t>(number)) {}
    template <std::floating_point T>
    FormatArg(T number) : value_(static_cast<double>(number)) {}

    const Value& value() const { return value_; }

private:
    Value value_;
};

// fmt with its placeholders replaced by args in order. Extra arguments are ignored.
std::string format(std::string_view fmt, const std::vector<FormatArg>& args = {});

// Writes format(fmt, args) to the system log.
void logFormat(std::string_view fmt, const std::vector<FormatArg>& args = {});

}  // namespace platform
