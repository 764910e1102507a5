#pragma once
// A Device's small persistent settings (log-in record, flags, topic lists): typed values by key, kept in
// one JSON file in the Device's library folder. Owned by the Device (Device::shared<UserDefaults>());
// thread-safe.
//
// Every change is written through to the file at once (temp file and rename), so a killed process keeps
// it; synchronize() also forces it to disk. Each value is a record with its check: a torn or corrupt file is
// moved aside (kept for a look) and the defaults start with the whole values it held; a file that is there
// but cannot be used is never replaced: nothing set is kept then.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"

namespace platform {

class Device;

class UserDefaults {
public:
    // The Device's defaults: <library folder>/user_defaults.json.
    explicit UserDefaults(Device& device);
    // Defaults kept in file (its folder is created owner-only when missing).
    explicit UserDefaults(std::filesystem::path file);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The defaults of the current Device.
    static UserDefaults& current();

    // Each getter answers nothing when the key is absent or holds another type. Integers read as reals;
    // a real reads as an integer only when it is whole.
    std::optional<std::string> stringValue(const std::string& key) const;
    std::optional<int64_t> integerValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<nlohmann::json> jsonValue(const std::string& key) const;

    // Each setter answers the write's error, if any (logged as well). A value that would take the file past
    // what a start reads (16 MiB) is refused and the key keeps what it held: written, the next start
    // would set the whole file aside, every other value with it. A non-finite real is refused too.
    OptionalError setString(const std::string& key, std::string value);
    OptionalError setInteger(const std::string& key, int64_t value);
    OptionalError setDouble(const std::string& key, double value);
    OptionalError setBool(const std::string& key, bool value);
    // A null value removes the key.
    OptionalError setJson(const std::string& key, nlohmann::json value);
    OptionalError remove(const std::string& key);

    // Writes every value to disk (fsync'd, owner-only). Answers the write's error, if any.
    OptionalError synchronize();

    const std::filesystem::path& file() const { return file_; }

private:
    void load();
    OptionalError change(const std::string& key, nlohmann::json value);
    std::string textLocked() const;
    OptionalError writeLocked(const std::string& text, bool toDisk);

    const std::filesystem::path file_;
    mutable RankedMutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();  // guarded by mutex_
    OptionalError unusable_;  // why the file cannot be used (never replaced then), set once by load()
};

}  // namespace platform
