#pragma once
// Small operations of the screens: clearing a reused table cell, the emptiness test, colours from
// hexadecimal text, picture redraws, value getters of decoded JSON answers, and formatting, animation,
// notification and cipher helpers. No instances, no state. The JSON getters, texts and ciphers may run on
// any thread; everything that touches views, cells, the device or notifications runs on the main queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/bytes.h"
#include "platform/media/image.h"
#include "platform/ui/color.h"

namespace platform::ui {
class ImageView;
class NavigationController;
class TableViewCell;
class View;
}  // namespace platform::ui

namespace tandivo {

class MyUtils {
public:
    MyUtils() = delete;

    // Before a dequeued cell is filled: texts "", no accessory (type or view), no image, interaction on,
    // black main text, editing off.
    static void resetCell(platform::ui::TableViewCell& cell);
    // True for nothing, "" and "null" in any letter case (the data layer's rule).
    static bool isStringEmptyOrNull(std::optional<std::string_view> text);
    // "#RRGGBB" or "RRGGBB" (of more digits only the last six count); reading stops at the first character
    // that is no hexadecimal digit, and nothing read is opaque black.
    static platform::ui::Color colorFromHexString(std::string_view text);

    // Redrawn upright at exactly width × height (scale 1), the aspect not kept. None for a picture that
    // cannot be drawn or a side below 1.
    static std::optional<platform::media::Image> resizeImage(const platform::media::Image& image, float width,
                                                             float height);
    // The picture itself when no side exceeds maxDim; else redrawn upright at high quality with the longer
    // side maxDim and the ratio kept. None below 1 or for a picture that cannot be drawn.
    static std::optional<platform::media::Image> resizeImage(const platform::media::Image& image, int maxDim);

    // The dictionary's value under key, of whatever type; none when the key is absent or the value is no
    // dictionary.
    static std::optional<nlohmann::json> getJsonString(const nlohmann::json& dictionary, const std::string& key);
    static std::optional<nlohmann::json> getJsonNumber(const nlohmann::json& dictionary, const std::string& key);
    static std::optional<nlohmann::json> getJsonBoolean(const nlohmann::json& dictionary, const std::string& key);
    static std::optional<nlohmann::json> getJsonDate(const nlohmann::json& dictionary, const std::string& key);

    // The cell's image view shows image scaled to dimension × dimension, corners of image width × fraction,
    // clipped.
    static void setRoundCell(platform::ui::TableViewCell& cell, const platform::media::Image& image, double dimension,
                             double radiusFraction);
    // The view shows image scaled to width × height, clipped.
    static void setResizedImageView(platform::ui::ImageView& view, const platform::media::Image& image, double width,
                                    double height);

    // Texts of a number of seconds (whole seconds, truncated): "HH:MM:SS", "MM:SS", and the Italian "in so
    // many hours/days" and "in so many minutes/hours" labels.
    static std::string stringFromTimeInterval(double seconds);
    static std::string stringMinutesFromTimeInterval(double seconds);
    static std::string stringDayFromTimeInterval(double seconds);
    static std::string stringHoursFromTimeInterval(double seconds);
    // "HH:mm", "dd MMM, HH:mm", "dd MMMM, HH:mm" in the Device's locale and zone.
    static std::string minutesHours(int64_t dateMs);
    static std::string dayMinutesHours(int64_t dateMs);
    static std::string dayLongMinutesHours(int64_t dateMs);

    // Turns the device to the interface orientation number given (1 portrait, 2 upside down, 3 and 4 the
    // landscapes) unless it already stands in the matching device orientation.
    static void deviceSetOrientation(int interfaceOrientation);
    // A gradient (start at the top, end at the bottom) the size of the view's bounds, as its lowest layer.
    static void setBackgroundGradientToView(platform::ui::View& view, platform::ui::Color start,
                                            platform::ui::Color end);
    // The bar's background tint, and the bar made opaque.
    static void changeNavigationBarColor(platform::ui::Color color, platform::ui::NavigationController& navigation);
    // A local notification (badge 1, default sound) at the date, or every day at its time when daily;
    // nothing for a date already past. A refusal is logged.
    static void setLocalNotificationWithId(const std::string& identifier, int64_t dateMs, const std::string& title,
                                           const std::string& message, bool daily);
    // Brings the view's alpha to 0 over the duration.
    static void fadeOut(platform::ui::View& view, double seconds);
    // A header view: one dark grey label of 18 points at (18, 8), 320 × 18.
    static std::shared_ptr<platform::ui::View> getTableViewTitle(const std::string& text);

    // SHA-256 as lower-case hexadecimal (the data layer's rule).
    static std::string sha256HashFor(std::string_view text);
    // AES-256-CBC, PKCS#7, all-zero IV; the key is the text's UTF-8 bytes zero-filled to 32. A key text of
    // more than 32 bytes, like any cipher failure, answers nothing.
    static std::optional<platform::Bytes> AES256Encrypt(const platform::Bytes& data, std::string_view keyText);
    static std::optional<platform::Bytes> AES256Decrypt(const platform::Bytes& data, std::string_view keyText);
};

}  // namespace tandivo
