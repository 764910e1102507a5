#include "platform/cloud/database/detail/client_cache.h"

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/log.h"

namespace platform::cloud {
namespace {

constexpr const char* kCacheName = "cache.json";
constexpr const char* kRequestsName = "requests.json";

void replaceFile(const std::filesystem::path& path, const std::string& text) {
    const auto temporary = path.string() + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (size_t offset = 0; written && offset < text.size();) {
        const ssize_t count = ::write(fd, text.data() + offset, text.size() - offset);
        written = count > 0;
        if (written) offset += static_cast<size_t>(count);
    }
    written = written && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) systemLog("database: cannot write " + path.string());
}

nlohmann::json clientCacheReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return nullptr;
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        systemLog("database: ignoring the damaged " + path.string());
        return nullptr;
    }
    return json;
}

}  // namespace

DatabaseClientCache::DatabaseClientCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    ::chmod(folder_.c_str(), 0700);
}

DatabaseClientCache::Saved DatabaseClientCache::load() const {
    Saved saved;
    const auto cache = clientCacheReadFile(folder_ / kCacheName);
    if (cache.is_object() && cache.contains("tree") && cache.contains("complete") && cache["complete"].is_array()) {
        if (auto tree = Node::fromJson(cache["tree"], 0, kMaxTreeDepth); tree.ok()) {
            saved.cache = *tree.value;
            for (const auto& text : cache["complete"]) {
                auto path = text.is_string() ? DatabasePath::parse(text.get<std::string>()) : Result<DatabasePath>{};
                if (path.ok() && path.value) saved.complete.push_back(*path.value);
            }
            for (const auto& window : cache.value("windows", nlohmann::json::array())) {
                if (!window.is_object() || !window.contains("path") || !window["path"].is_string() || !window.contains("query") ||
                    !window["query"].is_object() || !window.contains("keys") || !window["keys"].is_array())
                    continue;
                auto path = DatabasePath::parse(window["path"].get<std::string>());
                if (!path.ok()) continue;
                DatabaseClientWindows::Saved kept{*path.value, window["query"], {}};
                for (const auto& key : window["keys"]) {
                    if (key.is_string() && !validateKey(key.get<std::string>())) kept.keys.push_back(key.get<std::string>());
                }
                saved.windows.push_back(std::move(kept));
            }
        }
    }
    const auto requests = clientCacheReadFile(folder_ / kRequestsName);
    if (requests.is_array()) {
        for (const auto& json : requests) {
            if (auto message = clientMessageFromJson(json); message.ok()) saved.requests.push_back(*message.value);
        }
    }
    return saved;
}

void DatabaseClientCache::saveRequests(const std::vector<ClientMessage>& requests) const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& message : requests) list.push_back(toJson(message));
    replaceFile(folder_ / kRequestsName, list.dump());
}

void DatabaseClientCache::saveCache(const NodePtr& cache, const std::vector<DatabasePath>& complete,
                                    const std::vector<DatabaseClientWindows::Saved>& windows) const {
    nlohmann::json paths = nlohmann::json::array();
    for (const auto& path : complete) paths.push_back(path.text());
    nlohmann::json windowList = nlohmann::json::array();
    for (const auto& window : windows) windowList.push_back({{"path", window.path.text()}, {"query", window.query}, {"keys", window.keys}});
    replaceFile(folder_ / kCacheName, nlohmann::json{{"tree", cache->toJson()}, {"complete", paths}, {"windows", windowList}}.dump());
}

}  // namespace platform::cloud
