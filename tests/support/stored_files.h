#pragma once
// The files the World's storage holds below a folder, followed from the moment this is made as Devices and
// the World store and delete them: what a test expects to be left once an operation is over. Read after
// world.drain(), which runs the observer's queue.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/cloud/storage/server.h"
#include "platform/runtime/subscription.h"
#include "platform/runtime/world.h"

namespace tandivo::test {

class StoredFiles {
public:
    StoredFiles(platform::World& world, const std::string& folder) {
        auto observed = world.shared<platform::cloud::StorageServer>().observeFiles(
            folder, [this](const platform::cloud::StorageChange& change) {
                ++changes_;
                if (change.kind == platform::cloud::StorageChange::Kind::Stored) {
                    paths_.insert(change.metadata.path);
                } else {
                    paths_.erase(change.metadata.path);
                }
            });
        EXPECT_TRUE(observed.ok());
        if (observed.ok()) subscription_ = std::move(*observed.value);
    }
    StoredFiles(const StoredFiles&) = delete;
    StoredFiles& operator=(const StoredFiles&) = delete;

    // The files stored since and still there.
    const std::set<std::string>& paths() const { return paths_; }
    // How many files were stored or deleted since.
    int changes() const { return changes_; }

private:
    std::set<std::string> paths_;
    int changes_ = 0;
    platform::Subscription subscription_;
};

}  // namespace tandivo::test
