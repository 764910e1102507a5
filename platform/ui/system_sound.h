#pragma once
// A short sound made from a file of the bundle or the disk, played on demand. Nothing is heard here: the
// Device records each sound made and each play, for tests to read. Main queue only.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/error.h"

namespace platform::ui {

class SystemSound {
public:
    // A sound from the file at path; an error when there is no such file.
    static Result<std::shared_ptr<SystemSound>> create(const std::filesystem::path& path);

    explicit SystemSound(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }
    void play();

    // What the current Device recorded: the files of the sounds made, and of every play in order.
    static std::vector<std::filesystem::path> made();
    static std::vector<std::filesystem::path> played();

private:
    std::filesystem::path path_;
};

}  // namespace platform::ui
