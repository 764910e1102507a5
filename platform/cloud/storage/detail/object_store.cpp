/*
 * Keeps each stored file as two files on disk, a metadata document and a blob with the content,
 * and orders its steps so that the metadata decides what exists. An upload goes through
 * writeBlob(), which syncs the content to disk, and then commit(), which points the path's
 * metadata at it and deletes the blob it replaced. find() reads and validates the metadata, and
 * commit() and remove() both start from it. An interruption between the two halves therefore
 * leaves a stray blob, not metadata whose content was never written.
 */
#include "platform/cloud/storage/detail/object_store.h"

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/errors.h"
#include "platform/cloud/storage/detail/path.h"
#include "platform/foundation/bounded_json.h"
#include "platform/foundation/files.h"
#include "platform/foundation/kept_files.h"
#include "platform/foundation/log.h"
#include "platform/media/crypto.h"

namespace platform::cloud {
namespace crypto = platform::media::crypto;
namespace {

// An upload of 150000 bytes is copied as 65536, 65536 and 18928 bytes, with progress reported at
// 65536, 131072 and 150000.
constexpr size_t kPieceBytes = 64 * 1024;
constexpr size_t kBlobNameBytes = 16;

Error diskError(const Error& cause) { return storageError(StorageError::Unknown, "The file cannot be stored: " + cause.text()); }

// Blob names come from our own metadata files; anything but our hex names stays out of the folder all the same.
bool isBlobName(const std::string& name) {
    // 16 random bytes print as 32 hex digits. Upper case is refused as well, so a change in how
    // blob names are written must be matched here, or find() would set good metadata aside as
    // damaged.
    return name.size() == kBlobNameBytes * 2 &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

StorageObjectStore::StorageObjectStore(World& world, std::filesystem::path folder)
    : world_(world), objects_(folder / "objects"), blobs_(folder / "blobs") {
    // A folder that cannot be made does not stop construction; the failure is logged, and without
    // the blobs folder writeBlob() fails when it opens its file.
    for (const auto& made : {objects_, blobs_}) {
        if (auto error = ensureFolder(made)) systemLog("StorageObjectStore: cannot make its folder: " + error->text());
    }
}

// The hash gives a name of fixed length without separators, whatever the path contains. It cannot
// be turned back into the path, which is why the document stores the path too.
std::filesystem::path StorageObjectStore::metadataFile(const std::string& path) const {
    return objects_ / (crypto::sha256Hex(path) + ".json");
}

std::filesystem::path StorageObjectStore::blobFile(const std::string& blob) const { return blobs_ / blob; }

// Has three outcomes that callers must keep apart: an error when the metadata cannot be read,
// success with nothing when there is none or it was damaged, and success with the object.
Result<std::optional<StoredObject>> StorageObjectStore::find(const std::string& path) const {
    using Answer = Result<std::optional<StoredObject>>;
    const auto file = metadataFile(path);
    // One file's path, type, size and names: past this, the metadata is damage.
    constexpr uint64_t kMaxMetadataBytes = 64 * 1024;
    const auto kept = readKeptFile(file, {kMaxMetadataBytes, "storage"});
    if (!kept.ok()) return Answer::failure(storageError(StorageError::Unknown, "The file cannot be read now: " + kept.error->text()));
    if (!*kept.value) return Answer::success(std::nullopt);
    const Bytes& bytes = **kept.value;
    // Out of the way of the next upload to the path, which would replace it unseen; the blob it names stays.
    // When it cannot be moved (which the move logs), the next upload finds it unusable and is refused.
    const auto damaged = [&](std::string_view why) {
        (void)setDamagedFileAside(file, "storage", why);
        return Answer::success(std::nullopt);
    };
    try {
        // at() and get() throw when a field is missing or has the wrong type, so a document that
        // is incomplete ends in the catch below and is treated as damage.
        const auto document = parseBoundedJson(bytes);
        StoredObject object;
        object.metadata.path = document.at("path").get<std::string>();
        // The name is not stored but derived from the path, so the two cannot disagree.
        object.metadata.name = storageName(object.metadata.path);
        object.metadata.contentType = document.at("contentType").get<std::string>();
        object.metadata.size = document.at("size").get<int64_t>();
        object.metadata.updatedAtMs = document.at("updatedAtMs").get<int64_t>();
        // Files stored before uploaders were recorded have none.
        object.metadata.uploader = document.value("uploader", "");
        object.token = document.at("token").get<std::string>();
        object.blob = document.at("blob").get<std::string>();
        // The file was found by the hash of the asked path, so a different path inside means the
        // document was misplaced or altered.
        if (object.metadata.path != path) return damaged("the metadata of another path");
        if (!isBlobName(object.blob)) return damaged("no blob of ours named");
        return Answer::success(std::move(object));
    } catch (const nlohmann::json::exception& error) {
        return damaged(std::string("not the metadata of a stored file: ") + error.what());
    }
}

std::optional<Bytes> StorageObjectStore::read(const StoredObject& object) const { return readFile(blobFile(object.blob)); }

Result<std::string> StorageObjectStore::writeBlob(const Bytes& bytes, const Progress& progress,
                                                  const std::function<bool()>& cancelled) const {
    const std::string blob = crypto::hex(crypto::randomBytes(world_, kBlobNameBytes));
    const auto file = blobFile(blob);
    // O_EXCL makes an existing name an error instead of overwriting a blob that some metadata may
    // already name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return Result<std::string>::failure(diskError(posixError(errno, "open", file)));
    // Shared exit for failures after the open: closes the descriptor and removes the partial blob,
    // so the caller has nothing to clean up.
    const auto fail = [&](Error error) {
        ::close(fd);
        discardBlob(blob);
        return Result<std::string>::failure(std::move(error));
    };
    const auto total = static_cast<int64_t>(bytes.size());
    size_t sent = 0;
    // Runs at least once, so an empty upload still checks for cancellation and reports progress as
    // 0 of 0.
    do {
        if (cancelled && cancelled()) return fail(storageError(StorageError::Cancelled, "The upload was cancelled."));
        const size_t piece = std::min(kPieceBytes, bytes.size() - sent);
        size_t written = 0;
        // write() may take fewer bytes than asked, so the loop goes on from where it stopped until
        // the piece is complete; a call interrupted by a signal is repeated.
        while (written < piece) {
            const ssize_t n = ::write(fd, bytes.data() + sent + written, piece - written);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return fail(diskError(posixError(errno, "write", file)));
            written += static_cast<size_t>(n);
        }
        sent += piece;
        if (progress) progress(static_cast<int64_t>(sent), total);
    } while (sent < bytes.size());
    // The content must reach the disk before commit() makes metadata name it, or a crash could
    // leave a visible file with missing bytes.
    if (::fsync(fd) != 0) return fail(diskError(posixError(errno, "fsync", file)));
    ::close(fd);
    return Result<std::string>::success(blob);
}

// A failed removal is ignored: the blob then takes up space, but no metadata leads to it.
void StorageObjectStore::discardBlob(const std::string& blob) const {
    std::error_code ignored;
    std::filesystem::remove(blobFile(blob), ignored);
}

// The lookup, the write and the deletion belong together, so the caller holds the server's lock
// throughout. On failure the new blob stays on disk and is the caller's to discard.
OptionalError StorageObjectStore::commit(const StoredObject& object) {
    // Metadata that is there and cannot be read is never replaced: that would lose the file it names.
    const auto replaced = find(object.metadata.path);
    if (!replaced.ok()) return *replaced.error;
    const nlohmann::json document{{"path", object.metadata.path},        {"contentType", object.metadata.contentType},
                                  {"size", object.metadata.size},        {"updatedAtMs", object.metadata.updatedAtMs},
                                  {"token", object.token},               {"blob", object.blob},
                                  {"uploader", object.metadata.uploader}};
    if (auto error = writeFileAtomically(metadataFile(object.metadata.path), bytesOf(document.dump()), 0600)) return diskError(*error);
    // The old blob goes after the new metadata is in place, since until then it is still the
    // path's content. The comparison keeps a repeated commit of the same object from deleting its
    // own blob.
    if (*replaced.value && (*replaced.value)->blob != object.blob) discardBlob((*replaced.value)->blob);
    return std::nullopt;
}

OptionalError StorageObjectStore::remove(const std::string& path) {
    const auto object = find(path);
    if (!object.ok()) return *object.error;
    if (!*object.value) return storageError(StorageError::ObjectNotFound, "No file at " + path + ".");
    std::error_code error;
    // Metadata first: once it is gone the path holds no file, even if deleting the blob then
    // fails. In the other order a failure here would leave metadata naming a deleted blob.
    std::filesystem::remove(metadataFile(path), error);
    if (error) return diskError(posixError(error.value(), "remove", metadataFile(path)));
    discardBlob((*object.value)->blob);
    return std::nullopt;
}

}  // namespace platform::cloud
