// Every file the cloud services and a Device's clients keep, there but unusable for the process (the
// superuser's, with no permissions, while the process runs as a plain user): a World started on the
// folder and used as before neither reads it as missing nor replaces it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/client.h"
#include "platform/cloud/database/database.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/storage/client.h"
#include "platform/foundation/user_defaults.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/plain_user.h"
#include "tests/support/test_world.h"

namespace platform::cloud {
namespace {

// A start of the World on folder and what a member does there: signs up, writes enough for a snapshot and
// for the request journal to be folded into its list, stores a file, subscribes to a topic, sets a default.
void useWorld(const std::filesystem::path& folder, const std::string& email) {
    WorldOptions options = tandivo::test::TestWorld::seededOptions(folder);
    options.settings = {{"database.storage", "disk"}, {"database.snapshotEvery", "4"}};
    auto world = World::create(options);
    auto device = world->makeDevice("phone");
    DeviceScope scope(*device);
    auto database = Database::of(*device);
    EXPECT_FALSE(database.setPersistenceEnabled(true));
    device->shared<AuthClient>().signUp(email, "Pass-word-1234", [](const auto&) {});
    world->drain();
    for (int i = 0; i < 150; ++i) database.reference("notes/n" + std::to_string(i)).setValue(nlohmann::json(i));
    device->shared<StorageClient>().put("files/note.txt", bytesOf(email), "text/plain", {}, [](const auto&) {});
    device->shared<PushClient>().requestPermission([](bool) {});
    device->shared<PushClient>().subscribe("news", [](const OptionalError&) {});
    EXPECT_FALSE(device->shared<UserDefaults>().setString("member", email));
    world->drain();
}

struct FileState {
    ino_t inode = 0;
    off_t size = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& state, std::ostream* out) {
    *out << "inode " << state.inode << ", " << state.size << " bytes, mode " << std::oct << state.mode << std::dec << ", owner "
         << state.owner;
}

FileState stateOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return {info.st_ino, info.st_size, info.st_mode & 07777, info.st_uid};
}

std::string contentsOf(const std::filesystem::path& file) {
    std::ostringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    return text.str();
}

// Every file useWorld leaves, relative to the data folder.
std::vector<std::string> keptFiles() {
    std::vector<std::string> kept = {"auth/token_secret",
                                     "auth/accounts.json",
                                     "database/log",
                                     "database/snapshot.json",
                                     "push/registrations.json",
                                     "devices/phone/library/auth_session.json",
                                     "devices/phone/library/push_state.json",
                                     "devices/phone/library/user_defaults.json",
                                     "devices/phone/library/database/cache.json",
                                     "devices/phone/library/database/requests.json",
                                     "devices/phone/library/database/requests.log"};
    {
        // The stored file's metadata, named after its path's hash.
        tandivo::test::TempFolder probe;
        useWorld(probe.path() / "data", "ana@example.com");
        for (const auto& entry : std::filesystem::directory_iterator(probe.path() / "data" / "storage" / "objects")) {
            kept.push_back("storage/objects/" + entry.path().filename().string());
        }
    }
    EXPECT_EQ(kept.size(), 12u);
    return kept;
}

// Each file in turn either there but unusable for the process (the superuser's, with no permissions, while
// the process runs as a plain user), or damaged where its folder is not the plain user's to write into (what
// reads it can neither move nor copy it aside): a World used again as that user neither reads it as missing
// nor replaces it with what it keeps from then on.
TEST(UnusableKeptFile, AWorldUsedAgainNeitherReadsItAsMissingNorReplacesIt) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run the World as";
    const std::string garbage(4096, 'Z');
    for (const bool damaged : {false, true}) {
        for (const auto& name : keptFiles()) {
            SCOPED_TRACE(std::string(damaged ? "damaged, its folder not the user's to write into: " : "unusable: ") + name);
            tandivo::test::TempFolder root;
            const auto folder = root.path() / "data";
            useWorld(folder, "ana@example.com");
            const auto file = folder / name;
            ASSERT_TRUE(std::filesystem::is_regular_file(file));
            if (damaged) std::ofstream(file, std::ios::binary | std::ios::trunc) << garbage;
            const std::string contents = contentsOf(file);
            tandivo::test::giveTo(*user, folder);
            // What the plain user is refused: the folder, or the file itself.
            const auto refused = damaged ? file.parent_path() : file;
            if (damaged) {
                if (::geteuid() == 0) ::chown(refused.c_str(), 0, 0);
                ::chmod(refused.c_str(), 0555);
            } else {
                tandivo::test::makeUnusable(file);
            }
            const FileState before = stateOf(file);

            EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
                useWorld(folder, "bruno@example.com");
                return true;
            })) << "the World used again ran to its end";

            EXPECT_EQ(stateOf(file), before) << "the same file, neither replaced nor changed";
            ::chmod(refused.c_str(), damaged ? 0755 : 0600);
            EXPECT_EQ(contentsOf(file), contents);
        }
    }
}

// A delete whose metadata cannot be removed (its folder not the plain user's to write into) fails and says
// so, and leaves the file whole: its contents are not thrown away under metadata that still names them.
TEST(UnusableKeptFile, ADeleteThatCannotRemoveTheMetadataFailsAndKeepsTheFile) {
    const auto user = tandivo::test::plainUser();
    if (!user) GTEST_SKIP() << "no plain user to run the World as";
    tandivo::test::TempFolder root;
    const auto folder = root.path() / "data";
    useWorld(folder, "ana@example.com");
    const auto objects = folder / "storage" / "objects";
    const auto blobs = folder / "storage" / "blobs";
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(blobs), {}), 1);
    tandivo::test::giveTo(*user, folder);
    if (::geteuid() == 0) ::chown(objects.c_str(), 0, 0);
    ::chmod(objects.c_str(), 0555);

    EXPECT_TRUE(tandivo::test::runAs(*user, [&] {
        auto world = World::create(tandivo::test::TestWorld::seededOptions(folder));
        auto device = world->makeDevice("phone");
        DeviceScope scope(*device);
        device->shared<AuthClient>().signIn("ana@example.com", "Pass-word-1234", [](const auto&) {});
        world->drain();
        std::optional<OptionalError> answer;
        device->shared<StorageClient>().remove("files/note.txt", [&](const OptionalError& error) { answer = error; });
        world->drain();
        // The disk's refusal, not the rules'.
        return answer && *answer && (*answer)->description.find("remove") != std::string::npos;
    })) << "the delete answers the disk's error";

    ::chmod(objects.c_str(), 0755);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(objects), {}), 1) << "its metadata stays";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(blobs), {}), 1) << "and the contents it names";
}

}  // namespace
}  // namespace platform::cloud
