#pragma once
// A local object store: one SQLite file shaped by a model declared in code, its one context, and the
// store lock that serialises every use of both. Owned by whoever made it (the data layer keeps one per
// Device); callable from any thread.
//
// The file is owner-only, in WAL mode with synchronous=NORMAL (a save that returned survives a killed
// process). Opening adds the columns of newly declared attributes. A file that is not a readable store
// is moved aside with its -wal and -shm files, a line goes to the system log, and a fresh store is made,
// so the application keeps running.
#include <filesystem>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/runtime/ranked_mutex.h"
#include "platform/store/context.h"
#include "platform/store/model.h"

namespace platform::store {

class SqliteConnection;

class Store {
public:
    // Touches nothing on disk until open().
    Store(std::filesystem::path file, Model model);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens the file, creating it (and its folder) when missing. Only the first call does the work; later
    // calls answer its outcome. An error means not even a fresh store could be made: every operation of
    // the context then fails with StoreErrorCode::NotOpen.
    OptionalError open();

    // The store lock (recursive, rank lock_rank::kStore): the same lock every context operation takes.
    RankedMutex& lock() { return context_.lock(); }
    Context& context() { return context_; }
    const Model& model() const { return model_; }
    const std::filesystem::path& file() const { return file_; }
    // Where a damaged file was moved by open(), if it was.
    std::optional<std::filesystem::path> movedAsideTo();

private:
    Result<std::unique_ptr<SqliteConnection>> openFile() const;

    std::filesystem::path file_;
    Model model_;
    Context context_;
    std::optional<OptionalError> outcome_;
    std::optional<std::filesystem::path> movedAsideTo_;
};

}  // namespace platform::store
