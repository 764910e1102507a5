#include "platform/foundation/format.h"

#include <charconv>
#include <optional>

#include "platform/foundation/log.h"

namespace platform {
namespace {

constexpr int kDefaultPrecision = 6;
constexpr int kMaxPrecision = 30;

enum class Kind { Text, Integer, Real, Unsupported };

struct Placeholder {
    std::string_view spelling;  // as written, from '%' to its conversion letter
    Kind kind = Kind::Unsupported;
    int precision = kDefaultPrecision;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the placeholder that starts at fmt[start] == '%' (never "%%"), C-style: flags, width, precision,
// length, then one conversion character. Only the forms listed in the header are supported.
Placeholder readPlaceholder(std::string_view fmt, size_t start) {
    size_t i = start + 1;
    auto skip = [&](std::string_view set) {
        while (i < fmt.size() && set.find(fmt[i]) != std::string_view::npos) ++i;
    };
    skip("-+ #0");
    skip("0123456789");
    const bool hasFlagsOrWidth = i != start + 1;
    std::optional<int> precision;
    if (i < fmt.size() && fmt[i] == '.') {
        ++i;
        int value = 0;
        bool tooLarge = false;
        while (i < fmt.size() && isDigit(fmt[i])) {
            value = value * 10 + (fmt[i] - '0');
            tooLarge = tooLarge || value > kMaxPrecision;
            if (tooLarge) value = kMaxPrecision + 1;
            ++i;
        }
        precision = value;
    }
    const size_t lengthStart = i;
    skip("hlLqjzt");
    const std::string_view length = fmt.substr(lengthStart, i - lengthStart);
    // A placeholder cut short by the end of the text, or by a character that cannot be a conversion
    // (a space, a byte of a multi-byte character), ends where it stops.
    const bool hasConversion = i < fmt.size() && fmt[i] > ' ' && fmt[i] <= '~';
    const char conversion = hasConversion ? fmt[i] : '\0';
    Placeholder placeholder{fmt.substr(start, (hasConversion ? i + 1 : i) - start)};
    if (hasFlagsOrWidth || !hasConversion) return placeholder;

    if (conversion == '@' && length.empty() && !precision) {
        placeholder.kind = Kind::Text;
    } else if ((conversion == 'd' || conversion == 'i' || conversion == 'u') && !precision &&
               (length.empty() || length == "l" || length == "ll")) {
        placeholder.kind = Kind::Integer;
    } else if (conversion == 'f' && length.empty() && precision.value_or(kDefaultPrecision) <= kMaxPrecision) {
        placeholder.kind = Kind::Real;
        placeholder.precision = precision.value_or(kDefaultPrecision);
    }
    return placeholder;
}

template <class Number, class... Options>
std::string numberText(Number number, Options... options) {
    char buffer[512];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number, options...);
    if (error != std::errc()) return "<unprintable number>";
    return std::string(buffer, end);
}

std::string mark(std::string_view text, std::string_view spelling) {
    std::string out = "<";
    out += text;
    out += ' ';
    out += spelling;
    out += '>';
    return out;
}

template <class Integer>
std::string integerWritten(const Placeholder& placeholder, Integer number) {
    if (placeholder.kind == Kind::Real) {
        return numberText(static_cast<double>(number), std::chars_format::fixed, placeholder.precision);
    }
    return numberText(number);
}

std::string written(const Placeholder& placeholder, const FormatArg::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (placeholder.kind == Kind::Text) return *text;
        return mark("text for", placeholder.spelling);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        if (placeholder.kind == Kind::Real) return numberText(*real, std::chars_format::fixed, placeholder.precision);
        if (placeholder.kind == Kind::Text) return numberText(*real);
        return mark("real for", placeholder.spelling);
    }
    // An integer is written with its true value whatever the placeholder's signedness or size.
    if (const auto* integer = std::get_if<int64_t>(&value)) return integerWritten(placeholder, *integer);
    return integerWritten(placeholder, std::get<uint64_t>(value));
}

}  // namespace

std::string format(std::string_view fmt, const std::vector<FormatArg>& args) {
    std::string out;
    out.reserve(fmt.size());
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const Placeholder placeholder = readPlaceholder(fmt, i);
        i += placeholder.spelling.size() - 1;
        // Every placeholder takes its argument, supported or not, so the ones after it stay in step.
        const FormatArg* arg = next < args.size() ? &args[next] : nullptr;
        ++next;
        if (placeholder.kind == Kind::Unsupported) out += mark("unsupported", placeholder.spelling);
        else if (!arg) out += mark("missing", placeholder.spelling);
        else out += written(placeholder, arg->value());
    }
    return out;
}

void logFormat(std::string_view fmt, const std::vector<FormatArg>& args) { systemLog(format(fmt, args)); }

}  // namespace platform
