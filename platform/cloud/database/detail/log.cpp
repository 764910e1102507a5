#include "platform/cloud/database/detail/log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cloud/errors.h"
#include "platform/foundation/log.h"

namespace platform::cloud {
namespace {

constexpr const char* kSnapshotName = "snapshot.json";
constexpr const char* kLogName = "log";

// Detects torn or damaged lines; not a defence against deliberate change.
std::string checksum(std::string_view text) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(hash));
    return out;
}

Error fileError(const std::string& what, const std::filesystem::path& path) {
    return databaseError(DatabaseError::Unavailable, what + " " + path.string() + ": " + std::strerror(errno));
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::optional<NodePuts> readPuts(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("puts") || !record["puts"].is_array()) return std::nullopt;
    NodePuts puts;
    for (const auto& put : record["puts"]) {
        if (!put.is_array() || put.size() != 2 || !put[0].is_string()) return std::nullopt;
        auto path = DatabasePath::parse(put[0].get<std::string>());
        auto value = Node::fromJson(put[1], 0, kMaxTreeDepth);
        if (!path.ok() || !value.ok()) return std::nullopt;
        puts.emplace_back(*path.value, *value.value);
    }
    return puts;
}

struct Loaded {
    NodePtr root = Node::null();
    uint64_t sequence = 0;
};

// The snapshot's tree, or an empty tree when there is none. A damaged snapshot is kept aside, never overwritten.
Loaded readSnapshot(const std::filesystem::path& folder) {
    Loaded loaded;
    const auto path = folder / kSnapshotName;
    std::ifstream in(path);
    if (!in) return loaded;
    const auto json = nlohmann::json::parse(in, nullptr, false);
    if (!json.is_discarded() && json.contains("sequence") && json["sequence"].is_number_unsigned() && json.contains("tree")) {
        if (auto tree = Node::fromJson(json["tree"], 0, kMaxTreeDepth); tree.ok()) {
            loaded.root = *tree.value;
            loaded.sequence = json["sequence"].get<uint64_t>();
            return loaded;
        }
    }
    const auto aside = folder / (std::string(kSnapshotName) + ".damaged");
    std::error_code ignored;
    std::filesystem::rename(path, aside, ignored);
    systemLog("database: the snapshot " + path.string() + " is damaged; kept as " + aside.string());
    return loaded;
}

}  // namespace

Result<std::unique_ptr<DatabaseLog>> DatabaseLog::open(const std::filesystem::path& folder, uint64_t snapshotEvery, NodePtr& root) {
    using R = Result<std::unique_ptr<DatabaseLog>>;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ::chmod(folder.c_str(), 0700);
    Loaded loaded = readSnapshot(folder);

    // Replays the log's whole lines after the snapshot; the first torn or damaged line ends it and is cut off.
    const auto logPath = folder / kLogName;
    uint64_t sequence = loaded.sequence;
    uint64_t lines = 0;
    std::streamoff goodEnd = 0;
    {
        std::ifstream in(logPath, std::ios::binary);
        std::string line;
        while (in && std::getline(in, line) && !in.eof()) {
            const auto space = line.find(' ');
            if (space != 16 || checksum(std::string_view(line).substr(17)) != line.substr(0, 16)) break;
            const auto record = nlohmann::json::parse(line.substr(17), nullptr, false);
            const auto puts = readPuts(record);
            if (!puts || !record.contains("sequence") || !record["sequence"].is_number_unsigned()) break;
            const auto recordSequence = record["sequence"].get<uint64_t>();
            if (recordSequence > sequence) {
                loaded.root = applyPuts(loaded.root, *puts);
                sequence = recordSequence;
            }
            ++lines;
            goodEnd = in.tellg();
        }
    }
    if (std::filesystem::exists(logPath) && std::filesystem::file_size(logPath, error) != static_cast<uintmax_t>(goodEnd)) {
        systemLog("database: cutting a torn write off the end of " + logPath.string());
        std::filesystem::resize_file(logPath, static_cast<uintmax_t>(goodEnd), error);
    }
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return R::failure(fileError("Cannot open", logPath));
    root = loaded.root;
    return R::success(std::unique_ptr<DatabaseLog>(new DatabaseLog(folder, fd, std::max<uint64_t>(snapshotEvery, 1), sequence, lines)));
}

DatabaseLog::DatabaseLog(std::filesystem::path folder, int fd, uint64_t snapshotEvery, uint64_t sequence, uint64_t sinceSnapshot)
    : folder_(std::move(folder)), fd_(fd), snapshotEvery_(snapshotEvery), sequence_(sequence), sinceSnapshot_(sinceSnapshot) {}

DatabaseLog::~DatabaseLog() { ::close(fd_); }

OptionalError DatabaseLog::append(const NodePuts& puts, const NodePtr& rootAfter) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& [path, value] : puts) list.push_back({path.text(), value->toJson()});
    const std::string body = nlohmann::json{{"sequence", sequence_ + 1}, {"puts", list}}.dump();
    if (!writeAll(fd_, checksum(body) + " " + body + "\n") || ::fdatasync(fd_) != 0)
        return fileError("Cannot write", folder_ / kLogName);
    ++sequence_;
    if (++sinceSnapshot_ >= snapshotEvery_) {
        if (auto error = writeSnapshot(rootAfter)) systemLog("database: " + error->text());
    }
    return std::nullopt;
}

OptionalError DatabaseLog::writeSnapshot(const NodePtr& root) {
    const auto path = folder_ / kSnapshotName;
    const auto temporary = folder_ / (std::string(kSnapshotName) + ".new");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fileError("Cannot write", temporary);
    const std::string text = nlohmann::json{{"sequence", sequence_}, {"tree", root->toJson()}}.dump();
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) return fileError("Cannot write", path);
    syncFolder(folder_);
    // The snapshot holds every logged write now; a crash before this cut only replays lines it already holds.
    if (::ftruncate(fd_, 0) != 0) return fileError("Cannot restart", folder_ / kLogName);
    sinceSnapshot_ = 0;
    return std::nullopt;
}

}  // namespace platform::cloud
