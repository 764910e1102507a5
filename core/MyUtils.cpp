/*
 * Carries out small jobs for the screens, largely by handing them on: date texts, the emptiness
 * test and SHA-256 go to MyTD_Utils, pictures to ImageResize or the image itself, and the rest to
 * the platform's views, notifications and ciphers. The helpers in the unnamed namespace hold what
 * several methods share. The interval texts first cut their seconds to a whole number and then
 * divide, and both cipher directions build their key in cipherKey, so the same text gives the same
 * key. Nothing is kept between calls, so the methods need no order among themselves.
 */
#include "core/MyUtils.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "core/ImageResize.h"
#include "core/MyTD_Utils.h"
#include "platform/foundation/date_formatter.h"
#include "platform/foundation/format.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"
#include "platform/runtime/device.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gradient_view.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/local_notification_center.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view_cell.h"

namespace tandivo {
namespace {

using platform::ui::Color;

// AES-256 takes a key of exactly 32 bytes; its block, and so the CBC initialization vector, is 16
// bytes.
constexpr size_t kCipherKeyBytes = 32;
constexpr size_t kCipherBlockBytes = 16;

// Two digits at least, as "%02ld" writes them.
std::string twoDigits(int64_t value) {
    // The sign is taken off before padding and put back after it, so that it does not count as a
    // digit: 7 gives "07", -5 gives "-05" and 123 stays "123".
    std::string text = std::to_string(value < 0 ? -value : value);
    if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
    return value < 0 ? "-" + text : text;
}

// The cast drops the fraction toward zero: 59.9 gives 59, and -0.5 gives 0, which the callers'
// tests for negative values then let through. The value must be finite and fit 64 bits.
int64_t wholeSeconds(double seconds) { return static_cast<int64_t>(seconds); }

// The key text's UTF-8 bytes in a zero-filled 32-byte buffer; none when they do not fit, where a zero key
// would silently stand in for the one the caller meant.
std::optional<platform::Bytes> cipherKey(std::string_view keyText) {
    // The size counts bytes, not letters: an "é" in UTF-8 takes two. A text of exactly 32 bytes
    // still fits and leaves no fill.
    if (keyText.size() > kCipherKeyBytes) return std::nullopt;
    platform::Bytes key(kCipherKeyBytes, 0);
    std::copy(keyText.begin(), keyText.end(), key.begin());
    return key;
}

// The value is returned as a copy. A key that is present with a JSON null gives a filled optional
// holding null, which differs from the empty one for an absent key.
std::optional<nlohmann::json> valueForKey(const nlohmann::json& dictionary, const std::string& key) {
    if (!dictionary.is_object()) return std::nullopt;
    const auto found = dictionary.find(key);
    if (found == dictionary.end()) return std::nullopt;
    return *found;
}

platform::ui::Orientation deviceOrientation(int number) {
    switch (number) {
        case 2: return platform::ui::Orientation::PortraitUpsideDown;
        case 3: return platform::ui::Orientation::LandscapeLeft;
        case 4: return platform::ui::Orientation::LandscapeRight;
        // Every number but 2, 3 and 4 ends here, 1 included.
        default: return platform::ui::Orientation::Portrait;
    }
}

}  // namespace

void MyUtils::resetCell(platform::ui::TableViewCell& cell) {
    cell.textLabel()->setText("");
    // The detail label may be absent, so it is tested before use.
    if (auto detail = cell.detailTextLabel()) detail->setText("");
    cell.setAccessoryType(platform::ui::AccessoryType::None);
    cell.setAccessoryView(nullptr);
    cell.imageView()->setImage(std::nullopt);
    cell.setUserInteractionEnabled(true);
    cell.textLabel()->setTextColor(Color::black());
    cell.setEditing(false);
}

bool MyUtils::isStringEmptyOrNull(std::optional<std::string_view> text) { return MyTD_Utils::isStringEmptyOrNull(text); }

Color MyUtils::colorFromHexString(std::string_view text) {
    // One '#' is skipped, and only as the very first character; white space may follow it, so "#
    // FF0000" reads like "#FF0000". In " #FF0000" the '#' comes after the space and stops the
    // reading with nothing read.
    size_t at = !text.empty() && text.front() == '#' ? 1 : 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    // Wider than the 32-bit limit on purpose of the clamp below: the limit times 16 plus 15 still
    // fits, so an excess is seen and does not wrap. "123456789" therefore ends at 0xFFFFFFFF.
    uint64_t value = 0;
    for (; at < text.size() && std::isxdigit(static_cast<unsigned char>(text[at])); ++at) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
        // Only hexadecimal digits in lower case get here, and '0' to '9' sort before the letters,
        // so one comparison tells them apart: "1f" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        // A 32-bit reader stops growing at its largest value.
        if (value > UINT32_MAX) value = UINT32_MAX;
    }
    return Color::rgb(static_cast<uint32_t>(value));
}

std::optional<platform::media::Image> MyUtils::resizeImage(const platform::media::Image& image, float width,
                                                           float height) {
    return ImageResize::resizedImage(image, width, height, platform::media::Interpolation::Medium);
}

std::optional<platform::media::Image> MyUtils::resizeImage(const platform::media::Image& image, int maxDim) {
    auto scaled = image.scaledToMaxSide(maxDim);
    // The error's reason is dropped here; the caller learns only that there is no picture.
    if (!scaled.ok()) return std::nullopt;
    return std::move(*scaled.value);
}

// The four getters share one lookup and differ in name only. None checks or converts the type, so
// the caller must test it before reading the value.
std::optional<nlohmann::json> MyUtils::getJsonString(const nlohmann::json& dictionary, const std::string& key) {
    return valueForKey(dictionary, key);
}
std::optional<nlohmann::json> MyUtils::getJsonNumber(const nlohmann::json& dictionary, const std::string& key) {
    return valueForKey(dictionary, key);
}
std::optional<nlohmann::json> MyUtils::getJsonBoolean(const nlohmann::json& dictionary, const std::string& key) {
    return valueForKey(dictionary, key);
}
std::optional<nlohmann::json> MyUtils::getJsonDate(const nlohmann::json& dictionary, const std::string& key) {
    return valueForKey(dictionary, key);
}

void MyUtils::setRoundCell(platform::ui::TableViewCell& cell, const platform::media::Image& image, double dimension,
                           double radiusFraction) {
    auto view = cell.imageView();
    view->setImage(image);
    // An empty picture has no size to divide by, so the method stops before the scale is worked
    // out.
    if (image.empty()) return;
    // Each axis has its own factor, so a picture that is not square is distorted to fit: for
    // dimension 40, one of 80 × 100 points gets 0.5 and 0.4.
    view->setTransform({dimension / image.pointWidth(), dimension / image.pointHeight()});
    // The radius follows the picture's own width, not dimension: 80 points with a fraction of 0.5
    // give 40.
    view->setCornerRadius(image.pointWidth() * radiusFraction);
    view->setClipsToBounds(true);
}

void MyUtils::setResizedImageView(platform::ui::ImageView& view, const platform::media::Image& image, double width,
                                  double height) {
    view.setImage(image);
    if (!image.empty()) view.setTransform({width / image.pointWidth(), height / image.pointHeight()});
    view.setClipsToBounds(true);
}

std::string MyUtils::stringFromTimeInterval(double seconds) {
    const int64_t s = wholeSeconds(seconds);
    // Hours are taken out of the minutes: 3725 gives 1, 62 - 60 = 2 and 5, so "01:02:05". Hours
    // have no upper limit; 360000 gives "100:00:00".
    return twoDigits(s / 3600) + ":" + twoDigits(s / 60 - 60 * (s / 3600)) + ":" + twoDigits(s % 60);
}

std::string MyUtils::stringMinutesFromTimeInterval(double seconds) {
    const int64_t s = wholeSeconds(seconds);
    // Minutes are not carried into hours: 3725 gives "62:05".
    return twoDigits(s / 60) + ":" + twoDigits(s % 60);
}

std::string MyUtils::stringDayFromTimeInterval(double seconds) {
    const int64_t s = wholeSeconds(seconds);
    if (s < 0) return "Da fare!";
    // Hours are used below two days, and division drops the remainder: 172799 gives "Tra 47 ore",
    // while 172800 gives "Tra 2 giorni".
    if (s < 172'800) return platform::format("Tra %ld ore", {s / 3600});
    return platform::format("Tra %ld giorni", {s / 86'400});
}

std::string MyUtils::stringHoursFromTimeInterval(double seconds) {
    const int64_t s = wholeSeconds(seconds);
    if (s < 0) return "Da prendere!";
    // The switch from minutes to hours comes at two hours: 7199 gives "Tra 119 minuti", 7200 gives
    // "Tra 2 ore".
    if (s < 7'200) return platform::format("Tra %ld minuti", {s / 60});
    return platform::format("Tra %ld ore", {s / 3600});
}

std::string MyUtils::minutesHours(int64_t dateMs) { return MyTD_Utils::minutesHours(dateMs); }
std::string MyUtils::dayMinutesHours(int64_t dateMs) { return MyTD_Utils::dayMinutesHours(dateMs); }
std::string MyUtils::dayLongMinutesHours(int64_t dateMs) { return MyTD_Utils::dayLongMinutesHours(dateMs); }

void MyUtils::deviceSetOrientation(int interfaceOrientation) {
    // The landscapes are named from the other side: the interface's left is the device's right.
    const int matching = interfaceOrientation == 3 ? 4 : interfaceOrientation == 4 ? 3
                         : interfaceOrientation == 2 ? 2 : 1;
    auto& application = platform::ui::Application::current();
    if (application.orientation() == deviceOrientation(matching)) return;
    application.rotate(deviceOrientation(interfaceOrientation));
}

void MyUtils::setBackgroundGradientToView(platform::ui::View& view, Color start, Color end) {
    // The gradient takes the bounds as they are now, so the view should have its size before the
    // call. Index 0 puts it beneath the existing subviews; each call inserts another one.
    view.insertSubview(std::make_shared<platform::ui::GradientView>(view.bounds(), start, end), 0);
}

void MyUtils::changeNavigationBarColor(Color color, platform::ui::NavigationController& navigation) {
    // The phone's system is always past version 7 here, where the bar takes a background tint.
    auto bar = navigation.navigationBar();
    bar->setBarTintColor(color);
    bar->setTranslucent(false);
}

void MyUtils::setLocalNotificationWithId(const std::string& identifier, int64_t dateMs, const std::string& title,
                                         const std::string& message, bool daily) {
    // This test holds for daily notifications too: although only their time of day is used, a
    // first date in the past sets nothing. A date equal to now passes.
    if (dateMs < platform::Device::current().nowMs()) return;
    // The formatter turns the date into local calendar fields, which are then read back as numbers
    // in the pattern's order, year first and seconds last.
    const std::string stamp = platform::DateFormatter::current("yyyy MM dd HH mm ss").format(dateMs);
    int parts[6] = {};
    const char* cursor = stamp.c_str();
    for (int& part : parts) {
        char* end = nullptr;
        // Base 10 is stated so that a leading zero does not mean octal: "08 30 00" gives 8, 30 and
        // 0. strtol skips the space before a number and leaves end after it, where the next round
        // starts.
        part = static_cast<int>(std::strtol(cursor, &end, 10));
        cursor = end;
    }
    platform::ui::NotificationRequest request;
    request.identifier = identifier;
    request.content = {title, message, 1, true};
    if (daily) {
        // Year, month and day stay empty, so only the time of day has to match and the
        // notification can recur.
        request.trigger = {std::nullopt, std::nullopt, std::nullopt, parts[3], parts[4], parts[5], true};
    } else {
        request.trigger = {parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], false};
    }
    platform::Device::current().shared<platform::ui::LocalNotificationCenter>().add(
        std::move(request), [](const platform::OptionalError& error) {
            if (error) platform::systemLog(platform::format("Something went wrong: %@", {error->text()}));
        });
}

void MyUtils::fadeOut(platform::ui::View& view, double seconds) {
    // The animation holds the view weakly, so it does not keep a closed screen's view alive. A
    // view not owned by a shared_ptr gives an empty pointer, and the fade then does nothing.
    std::weak_ptr<platform::ui::View> weak = view.weak_from_this();
    platform::ui::Animation::animate(static_cast<int64_t>(seconds * 1000), [weak] {
        if (auto shown = weak.lock()) shown->setAlpha(0);
    });
}

std::shared_ptr<platform::ui::View> MyUtils::getTableViewTitle(const std::string& text) {
    // The sizes belong together: the label's 18 + 320 reaches the right edge at 338, and 8 + 18
    // leaves 8 of the 34 points below it.
    auto header = std::make_shared<platform::ui::View>(platform::ui::Rect{0, 0, 338, 34});
    auto label = std::make_shared<platform::ui::Label>(text);
    label->setFrame({18, 8, 320, 18});
    label->setFont(platform::ui::Font::system(18));
    label->setTextColor(Color::darkGray());
    header->addSubview(label);
    return header;
}

std::string MyUtils::sha256HashFor(std::string_view text) { return MyTD_Utils::sha256HashFor(text); }

// The key text is used directly, whereas MyTD_Utils derives its key from a hash, so data encrypted
// by one class cannot be read with the other.
std::optional<platform::Bytes> MyUtils::AES256Encrypt(const platform::Bytes& data, std::string_view keyText) {
    auto key = cipherKey(keyText);
    if (!key) return std::nullopt;
    // Padding always adds 1 to 16 bytes: 5 bytes of data become 16, and 16 become 32.
    return platform::media::crypto::aes256CbcEncrypt(data, *key, platform::Bytes(kCipherBlockBytes, 0));
}

// Needs the same key text as the encryption; an overlong one is turned away before the cipher is
// called.
std::optional<platform::Bytes> MyUtils::AES256Decrypt(const platform::Bytes& data, std::string_view keyText) {
    auto key = cipherKey(keyText);
    if (!key) return std::nullopt;
    return platform::media::crypto::aes256CbcDecrypt(data, *key, platform::Bytes(kCipherBlockBytes, 0));
}

}  // namespace tandivo
