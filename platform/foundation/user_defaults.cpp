#include "platform/foundation/user_defaults.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/bounded_json.h"
#include "platform/foundation/checked_records.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/lock_ranks.h"

namespace platform {
namespace {

// One value a line, each with its check: a byte the disk changed costs that value, where read as it was it
// would set another.
constexpr std::string_view kValuesList = "defaults";
constexpr std::string_view kCheckName = "\"check\":\"";
// Settings, never data: past this size the file is damage to its reader, and its writer refuses first.
constexpr KeptFileBound kBound{uint64_t(16) << 20, "UserDefaults"};

}  // namespace

UserDefaults::UserDefaults(Device& device) : UserDefaults(device.libraryFolder() / "user_defaults.json") {}

UserDefaults::UserDefaults(std::filesystem::path file)
    : file_(std::move(file)), mutex_(lock_rank::kLeaf, "UserDefaults") {
    load();
}

UserDefaults& UserDefaults::current() { return Device::current().shared<UserDefaults>(); }

void UserDefaults::load() {
    const auto contents = readKeptFile(file_, kBound);
    if (!contents.ok()) {
        unusable_ = contents.error;
        systemLog("UserDefaults: the file cannot be used, nothing set now is kept: " + contents.error->description);
        return;
    }
    if (!*contents.value) return;
    const std::string_view text(reinterpret_cast<const char*>((*contents.value)->data()), (*contents.value)->size());
    nlohmann::json loaded = nlohmann::json::object();
    std::string why;
    if (text == "{}" || (text.starts_with("{\n") && text.find(kCheckName) == std::string_view::npos)) {
        // One object over many lines, as an older version wrote it, with no value checked: told by its start
        // and by its holding no check (the list holds its head's at least, and a byte the disk changed
        // cannot both break that and make its start the older one's). Cut short, it keeps its whole values.
        loaded = parseBoundedJson(text);
        if (!loaded.is_object()) {
            loaded = parseTornJson(text, 1);
            if (!loaded.is_object()) loaded = nlohmann::json::object();
            why = std::to_string(loaded.size()) + " whole values kept of a file cut short";
        }
    } else {
        const auto read = readCheckedList(
            text, kValuesList, [](const nlohmann::json&) { return true; },
            [&](const nlohmann::json& record) {
                if (!record.contains("key") || !record["key"].is_string() || !record.contains("value")) return false;
                loaded[record["key"].get<std::string>()] = record["value"];
                return true;
            });
        if (read.damaged()) {
            why = std::to_string(loaded.size()) + " whole values kept, " + std::to_string(read.unreadable) +
                  " lines torn or unreadable";
        }
    }
    std::lock_guard lock(mutex_);
    values_ = std::move(loaded);
    if (why.empty()) return;
    // Kept for a look, out of the way of the next write, which holds the values kept.
    if (auto error = setDamagedFileAside(file_, "UserDefaults", why)) {
        unusable_ = error;
        return;
    }
    if (values_.empty()) return;
    if (auto error = writeLocked(textLocked(), false)) systemLog("UserDefaults: cannot write anew the whole values kept: " + error->text());
}

std::optional<nlohmann::json> UserDefaults::jsonValue(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
    auto value = jsonValue(key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<int64_t> UserDefaults::integerValue(const std::string& key) const {
    auto value = jsonValue(key);
    if (!value) return std::nullopt;
    if (value->is_number_integer()) {
        if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
        return value->get<int64_t>();
    }
    if (value->is_number_float()) {
        double real = value->get<double>();
        // 2^63 itself is out of range; every whole double below it converts exactly.
        if (std::trunc(real) == real && real >= -9223372036854775808.0 && real < 9223372036854775808.0) {
            return static_cast<int64_t>(real);
        }
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const std::string& key) const {
    auto value = jsonValue(key);
    if (!value || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

std::optional<bool> UserDefaults::boolValue(const std::string& key) const {
    auto value = jsonValue(key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

OptionalError UserDefaults::setString(const std::string& key, std::string value) { return change(key, std::move(value)); }
OptionalError UserDefaults::setInteger(const std::string& key, int64_t value) { return change(key, value); }
OptionalError UserDefaults::setBool(const std::string& key, bool value) { return change(key, value); }
OptionalError UserDefaults::setJson(const std::string& key, nlohmann::json value) { return change(key, std::move(value)); }
OptionalError UserDefaults::remove(const std::string& key) { return change(key, nullptr); }

OptionalError UserDefaults::setDouble(const std::string& key, double value) {
    // JSON has no NaN or infinity: storing one would write a null and lose the key at the next reopen.
    if (!std::isfinite(value)) {
        systemLog("UserDefaults: refused a non-finite value for " + key);
        return Error{"UserDefaults", EINVAL, "A non-finite value for " + key + " cannot be kept."};
    }
    return change(key, value);
}

OptionalError UserDefaults::change(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    std::optional<nlohmann::json> before;
    if (const auto held = values_.find(key); held != values_.end()) before = *held;
    if (value.is_null()) {
        if (!before) return std::nullopt;
        values_.erase(key);
    } else {
        values_[key] = std::move(value);
    }
    const std::string text = textLocked();
    if (auto error = keptFileFits(file_, text.size(), kBound)) {
        if (before) {
            values_[key] = std::move(*before);
        } else {
            values_.erase(key);
        }
        systemLog("UserDefaults: refused the value of " + key + ": " + error->description);
        return error;
    }
    if (auto error = writeLocked(text, false)) {
        systemLog("UserDefaults: write failed: " + error->text());
        return error;
    }
    return std::nullopt;
}

OptionalError UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return writeLocked(textLocked(), true);
}

std::string UserDefaults::textLocked() const {
    std::vector<nlohmann::json> records;
    for (const auto& [key, value] : values_.items()) records.push_back({{"key", key}, {"value", value}});
    return checkedListText(nlohmann::json::object(), kValuesList, records.size(), [&](size_t i) { return records[i]; });
}

OptionalError UserDefaults::writeLocked(const std::string& text, bool toDisk) {
    if (unusable_) return unusable_;
    if (auto error = keptFileFits(file_, text.size(), kBound)) return error;
    if (file_.has_parent_path()) {
        if (auto error = ensureFolder(file_.parent_path())) return error;
    }
    return writeFileAtomically(file_, bytesOf(text), 0600, toDisk ? Durability::Disk : Durability::Process);
}

}  // namespace platform
