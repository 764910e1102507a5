/*
 * Fills one media cache record and judges whether its bytes can be used. The file and the
 * thumbnail are two independent sides, each with bytes and a flag; new bytes raise the flag of
 * their own side only. A side counts as usable when it has both bytes and a raised flag, so stale
 * bytes can stay in the record without being served.
 */
#include "core/MyTD_Media.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/MyTD_Utils.h"
#include "platform/foundation/format.h"
#include "platform/foundation/locale_settings.h"
#include "platform/media/image.h"

namespace tandivo {

void MyTD_Media::setDataValid() {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setDataValid");
    data_status = DATA_VALID;
}

// Only the flag changes: the old bytes stay in the record, but isDataValid answers false from here
// on.
void MyTD_Media::setDataNotValid() {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setDataNotValid");
    data_status = DATA_NOT_VALID;
}

void MyTD_Media::setThumbnailValid() {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setThumbnailValid");
    thumbnail_data_status = DATA_VALID;
}

void MyTD_Media::setThumbnailNotValid() {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setThumbnailNotValid");
    thumbnail_data_status = DATA_NOT_VALID;
}

bool MyTD_Media::isDataValid() const {
    MyTD_Utils::logCurrentMethod("MyTD_Media:isDataValid");
    // An absent status compares unequal to the text, so a record that was never marked counts as
    // not valid.
    return data.has_value() && data_status == DATA_VALID;
}

bool MyTD_Media::isThumbnailValid() const {
    MyTD_Utils::logCurrentMethod("MyTD_Media:isThumbnailValid");
    return thumbnail_data.has_value() && thumbnail_data_status == DATA_VALID;
}

void MyTD_Media::setNewData(platform::Bytes bytes) {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setNewData");
    // The size is read before the move on the next line, which leaves bytes with no dependable
    // content.
    data_size = sizeText(bytes.size());
    data = std::move(bytes);
    setDataValid();
}

void MyTD_Media::setNewThumbnail(platform::Bytes bytes) {
    MyTD_Utils::logCurrentMethod("MyTD_Media:setNewThumbnail");
    // Decoding also has to come before the move. A failed decode changes only the size to 0 × 0;
    // the bytes are still kept and marked valid.
    const auto image = platform::media::Image::decode(bytes);
    thumbnail_width = image.ok() ? image.value->uprightWidth() : 0.0;
    thumbnail_height = image.ok() ? image.value->uprightHeight() : 0.0;
    thumbnail_data = std::move(bytes);
    setThumbnailValid();
}

std::string MyTD_Media::sizeText(uint64_t byteCount) {
    const bool english = platform::LocaleSettings::platformTextsInEnglish();
    if (byteCount == 1) return "1 byte";
    // Italian leaves "byte" unchanged in the plural.
    if (byteCount < 1000) return platform::format(english ? "%@ bytes" : "%@ byte", {byteCount});
    static constexpr std::array<const char*, 5> kUnits{"KB", "MB", "GB", "TB", "PB"};
    // 999,499 bytes give 999.499 and show as "999 KB"; 999,500 would round to 1000 KB, so the loop
    // moves on and shows "1 MB".
    double value = static_cast<double>(byteCount) / 1000.0;
    size_t unit = 0;
    // Whole kilobytes; tenths from megabytes on.
    const auto shown = [&] { return unit == 0 ? std::round(value) : std::round(value * 10.0) / 10.0; };
    // A value that would show as 1000 of one unit is shown in the next.
    while (unit + 1 < kUnits.size() && shown() >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    const double rounded = shown();
    // Whole values drop the decimal: 1,960,000 bytes round to 2.0 and read "2 MB". Kilobytes take
    // this way every time.
    if (rounded == std::floor(rounded)) return platform::format("%@ %@", {static_cast<int64_t>(rounded), kUnits[unit]});
    std::string text = platform::format("%.1f %@", {rounded, kUnits[unit]});
    // Italian writes a decimal comma.
    if (!english) std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

}  // namespace tandivo
