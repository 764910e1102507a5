// The push service's registrations file: each change added at its end and read back in order, a torn
// addition costing no record before it, and a file changed behind the service written whole; after each, a
// send to a topic reaches the Devices that follow it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/cloud/auth/server.h"
#include "platform/cloud/errors.h"
#include "platform/cloud/push/client.h"
#include "platform/cloud/push/server.h"
#include "platform/foundation/files.h"
#include "platform/foundation/log.h"
#include "platform/runtime/device.h"
#include "platform/runtime/world.h"
#include "tests/support/changed_behind.h"
#include "tests/support/file_text.h"
#include "tests/support/killed_process.h"
#include "tests/support/test_world.h"
#include "tests/support/torn_addition.h"

namespace platform::cloud {
namespace {

std::filesystem::path registrationsIn(const std::filesystem::path& folder) { return folder / "push" / "registrations.json"; }

auto worldIn(const std::filesystem::path& folder) {
    return World::create(tandivo::test::TestWorld::seededOptions(folder));
}

void writeText(const std::filesystem::path& file, const std::string& text) {
    ASSERT_FALSE(ensureFolder(file.parent_path()));
    std::ofstream(file, std::ios::trunc | std::ios::binary) << text;
}

using Topics = std::vector<std::string>;

// An ID token of uid, its account made on first use.
std::string idTokenOf(World& world, const std::string& uid) {
    auto& auth = world.shared<AuthServer>();
    const auto custom = auth.mintCustomToken(uid);
    const auto session = custom.ok() ? auth.signInWithCustomToken(*custom.value) : Result<AuthSession>::failure(*custom.error);
    EXPECT_TRUE(session.ok()) << uid;
    return session.ok() ? session.value->idToken : "";
}

// How many Devices a message sent to topic reaches, of a phone and a tablet started with their push clients:
// what the service's index of the Devices following a topic says, where topicsOf reads each registration.
int reached(World& world, const std::string& topic) {
    std::vector<std::shared_ptr<Device>> devices;
    for (const char* name : {"phone", "tablet"}) {
        devices.push_back(world.makeDevice(name));
        devices.back()->shared<PushClient>();
    }
    const auto sent = world.shared<PushServer>().sendToTopic(topic, {});
    world.drain();
    return sent.ok() ? *sent.value : -1;
}

// Registrations made, subscribed, unsubscribed and made again for a Device: each change leaves what the file
// held before its last line as it was, the file stays one JSON document, and the service started again on it
// holds what the changes left.
TEST(PushRegistrationsFile, ChangesAreAddedAtTheEndAndReadBackInTheirOrder) {
    tandivo::test::TempFolder folder;
    const auto file = registrationsIn(folder.path());
    std::string phone, firstTablet, tablet;
    {
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        const auto registered = [&](std::string& token, const std::string& device) {
            auto answer = push.registerDevice(device);
            token = answer.value.value_or("");
            return answer.error;
        };
        const std::function<OptionalError()> changes[] = {
            [&] { return registered(phone, "phone"); },
            [&] { return push.subscribe(phone, "news_ALL"); },
            [&] { return push.subscribe(phone, "chat_1"); },
            [&] { return registered(firstTablet, "tablet"); },
            [&] { return push.subscribe(firstTablet, "chat_2"); },
            [&] { return push.unsubscribe(phone, "news_ALL"); },
            [&] { return registered(tablet, "tablet"); },
            [&] { return push.subscribe(tablet, "chat_3"); },
        };
        std::string before;
        for (const auto& change : changes) {
            EXPECT_EQ(change(), std::nullopt);
            const std::string after = tandivo::test::fileText(file);
            if (!before.empty()) {
                EXPECT_EQ(after.substr(0, before.size() - 3), before.substr(0, before.size() - 3)) << after;
            }
            EXPECT_FALSE(nlohmann::json::parse(after, nullptr, false).is_discarded()) << after;
            before = after;
        }
        EXPECT_EQ(reached(*world, "chat_1"), 1);
        EXPECT_EQ(reached(*world, "chat_2"), 0) << "ended with the tablet's first registration";
        EXPECT_EQ(reached(*world, "news_ALL"), 0) << "unsubscribed";
    }
    LogCapture log;
    auto world = worldIn(folder.path());
    auto& push = world->shared<PushServer>();
    EXPECT_FALSE(log.contains("registrations file")) << log.lines().front();
    EXPECT_EQ(push.topicsOf("phone"), Topics{"chat_1"}) << "news_ALL unsubscribed";
    EXPECT_EQ(push.topicsOf("tablet"), Topics{"chat_3"}) << "chat_2 ended with the tablet's first registration";
    EXPECT_TRUE(push.knowsToken(phone));
    EXPECT_TRUE(push.knowsToken(tablet));
    EXPECT_FALSE(push.knowsToken(firstTablet)) << "ended when the tablet registered again";
    for (const auto& [topic, devices] : {std::pair{"chat_1", 1}, std::pair{"chat_2", 0}, std::pair{"chat_3", 1}, std::pair{"news_ALL", 0}}) {
        EXPECT_EQ(reached(*world, topic), devices) << topic;
    }
    // Started again, the service adds at the end of the file it read.
    const std::string read = tandivo::test::fileText(file);
    EXPECT_EQ(push.subscribe(phone, "news_ALL"), std::nullopt);
    EXPECT_EQ(tandivo::test::fileText(file).substr(0, read.size() - 3), read.substr(0, read.size() - 3));
}

// A change the disk refuses (here the file-size limit at the file's size, as on a full disk), a subscription,
// a new registration or a registration's new holder, is answered with the disk's error, whether it was to be added at the file's end or,
// the file changed behind the service, to be written whole: answered as made, it would be gone at the next
// start.
TEST(PushRegistrationsFile, AChangeTheDiskRefusesIsAnsweredWithItsError) {
    for (const bool changedBehind : {false, true}) {
        SCOPED_TRACE(changedBehind ? "written whole" : "added at the end");
        tandivo::test::TempFolder folder;
        const auto file = registrationsIn(folder.path());
        EXPECT_TRUE(tandivo::test::runThenKill([&] {
            auto world = worldIn(folder.path());
            auto& push = world->shared<PushServer>();
            const std::string phone = push.registerDevice("phone").value.value();
            const std::string ann = idTokenOf(*world, "ann");  // before the limit, which holds the accounts too
            if (changedBehind) std::ofstream(file, std::ios::app) << ' ';
            std::error_code failure;
            const auto size = std::filesystem::file_size(file, failure);
            if (failure || !tandivo::test::limitFileSizes(size)) return false;
            const OptionalError refused = push.subscribe(phone, "news_ALL");
            const auto registered = push.registerDevice("tablet");
            const auto held = push.holdRegistration(phone, ann);
            const auto tooLarge = [](const OptionalError& error) {
                return error && error->description.find("File too large") != std::string::npos;
            };
            return tooLarge(refused) && tooLarge(registered.error) && tooLarge(held.error);
        }));
    }
}

// Another file of the same size and end put in the service's place behind it (written beside and renamed
// over it: the registrations of another World, where the phone registered under another token): the next
// subscription is not added to it, which would leave the other token and lose the phone's registration.
// The file in its place is set aside whole with a line, and the service's file written anew: the next start
// knows the phone's registration and its topic, and the other file is kept.
TEST(PushRegistrationsFile, AFileOfTheSameSizeAndEndPutInItsPlaceIsNotAddedTo) {
    tandivo::test::TempFolder folder, elsewhere;
    const auto file = registrationsIn(folder.path());
    std::string otherText, phone;
    {
        auto world = worldIn(elsewhere.path());
        ASSERT_TRUE(world->shared<PushServer>().registerDevice("phone").ok());
        otherText = tandivo::test::fileText(registrationsIn(elsewhere.path()));
    }
    {
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        phone = push.registerDevice("phone").value.value();
        ASSERT_EQ(tandivo::test::fileText(file).size(), otherText.size());
        std::filesystem::rename(registrationsIn(elsewhere.path()), file);
        LogCapture log;
        EXPECT_EQ(push.subscribe(phone, "news_ALL"), std::nullopt);
        EXPECT_TRUE(log.contains("PushServer: " + file.string() + " is damaged (changed or put in its place behind its owner"));
    }
    LogCapture log;
    auto world = worldIn(folder.path());
    auto& push = world->shared<PushServer>();
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_TRUE(push.knowsToken(phone));
    EXPECT_EQ(push.topicsOf("phone"), Topics{"news_ALL"});
    EXPECT_EQ(tandivo::test::fileText(file.string() + ".damaged-1"), otherText) << "kept whole";
}

// Registrations of Devices named by 6,000 bytes each against what a start reads of the file, set to 65,536
// bytes by the World's setting: ten are kept, the eleventh is refused to its caller and held nowhere, a small
// one and its subscription still go in; a Device registering again and again past the bound has its file written
// anew with what stands instead. The next start reads every registration kept, and sets nothing aside.
TEST(PushRegistrationsFile, AnAdditionPastWhatAStartReadsIsRefusedOrCompactedAndEveryRecordReadBack) {
    tandivo::test::TempFolder folder;
    const auto file = registrationsIn(folder.path());
    const auto large = [](int n) { return "device" + std::to_string(n) + "-" + std::string(6'000, 'd'); };
    const auto bounded = [&] {
        WorldOptions options = tandivo::test::TestWorld::seededOptions(folder.path());
        options.settings["push.maxFileBytes"] = "65536";
        return World::create(options);
    };
    std::string phone;
    std::vector<std::string> kept;
    {
        auto world = bounded();
        auto& push = world->shared<PushServer>();
        for (int n = 1; n <= 10; ++n) kept.push_back(push.registerDevice(large(n)).value.value());
        const auto refused = push.registerDevice(large(11));
        ASSERT_FALSE(refused.ok()) << "a token answered that the next start does not know";
        EXPECT_EQ(refused.error->code, int(PushError::Unavailable));
        EXPECT_NE(refused.error->description.find("past the 65536 its next start reads"), std::string::npos)
            << refused.error->description;
        EXPECT_TRUE(push.topicsOf(large(11)).empty());
        EXPECT_EQ(push.subscribe(kept[9], "chat_10"), std::nullopt) << "the registration before it stands";
        phone = push.registerDevice("phone").value.value();
        EXPECT_EQ(push.subscribe(phone, "news_ALL"), std::nullopt);
    }
    EXPECT_LE(std::filesystem::file_size(file), 65'536u);
    {
        LogCapture log;
        auto world = bounded();
        auto& push = world->shared<PushServer>();
        EXPECT_FALSE(log.contains("damaged"));
        EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [&](const std::string& token) { return push.knowsToken(token); }), 10);
        EXPECT_EQ(push.topicsOf("phone"), Topics{"news_ALL"});
        EXPECT_EQ(push.topicsOf(large(10)), Topics{"chat_10"});
        EXPECT_EQ(reached(*world, "news_ALL"), 1);
    }
    std::filesystem::remove(file);
    std::string last;
    {
        auto world = bounded();
        auto& push = world->shared<PushServer>();
        for (int again = 1; again <= 17; ++again) last = push.registerDevice(large(1)).value.value();
        EXPECT_EQ(push.subscribe(last, "news_ALL"), std::nullopt);
    }
    EXPECT_LE(std::filesystem::file_size(file), 65'536u);
    LogCapture log;
    auto world = bounded();
    EXPECT_FALSE(log.contains("damaged"));
    EXPECT_TRUE(world->shared<PushServer>().knowsToken(last));
    EXPECT_EQ(world->shared<PushServer>().topicsOf(large(1)), Topics{"news_ALL"});
}

// A subscription added to a file holding a registration and its first subscription, the write torn after each
// of its bytes (the bytes of the file's old end it had not reached yet still there): the registration and its
// first topic are kept whatever the tear, the torn file kept aside, and the new topic wherever its line was
// written whole.
TEST(PushRegistrationsFile, AnAdditionTornAnywhereCostsNoRecordBeforeIt) {
    tandivo::test::TempFolder made;
    std::string token, before, after;
    {
        auto world = worldIn(made.path());
        auto& push = world->shared<PushServer>();
        token = push.registerDevice("phone").value.value();
        ASSERT_EQ(push.subscribe(token, "news_ALL"), std::nullopt);
        before = tandivo::test::fileText(registrationsIn(made.path()));
        ASSERT_EQ(push.subscribe(token, "chat_1"), std::nullopt);
        after = tandivo::test::fileText(registrationsIn(made.path()));
    }
    const auto tears = tandivo::test::additionTornAtEveryByte(before, after);
    ASSERT_FALSE(tears.empty()) << before;
    for (const auto& torn : tears) {
        SCOPED_TRACE(torn.text);
        tandivo::test::TempFolder folder;
        const auto copy = registrationsIn(folder.path());
        writeText(copy, torn.text);
        LogCapture log;
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        EXPECT_TRUE(push.knowsToken(token));
        const Topics expected = torn.addedWhole ? Topics{"chat_1", "news_ALL"} : Topics{"news_ALL"};
        EXPECT_EQ(push.topicsOf("phone"), expected) << "chat_1 with its line whole, its check with it";
        EXPECT_EQ(reached(*world, "news_ALL"), 1);
        EXPECT_EQ(reached(*world, "chat_1"), expected.size() == 2 ? 1 : 0);
        EXPECT_EQ(std::filesystem::exists(copy.string() + ".damaged-1"), !torn.whole);
        EXPECT_EQ(log.contains("is damaged"), !torn.whole);
    }
}

// The file not as the service left it (something else wrote at its end or wrote it anew, took it away or
// gave it a second name), or of the older form: the next change writes it whole, with every registration the
// service holds, and it reads back whole.
TEST(PushRegistrationsFile, AFileChangedBehindTheServiceIsWrittenWhole) {
    // Registrations another wrote, with tokens as long as the service's.
    const auto registrations = [](size_t i) {
        return nlohmann::json{{"token", std::string(64, 'a' + char(i))}, {"device", "other-" + std::to_string(i)},
                              {"holder", {{"uid", ""}, {"email", ""}, {"generation", 0}}}};
    };
    for (const auto& c : tandivo::test::changesBehindTheOwner("records", 2, registrations)) {
        SCOPED_TRACE(c.what);
        tandivo::test::TempFolder folder;
        const auto file = registrationsIn(folder.path());
        std::string changed;
        {
            auto world = worldIn(folder.path());
            auto& push = world->shared<PushServer>();
            ASSERT_EQ(push.subscribe(push.registerDevice("phone").value.value(), "news_ALL"), std::nullopt);
            c.change(file);
            changed = tandivo::test::fileText(file);
            EXPECT_EQ(push.subscribe(push.registerDevice("tablet").value.value(), "chat_2"), std::nullopt);
            EXPECT_EQ(reached(*world, "chat_2"), 1);
        }
        LogCapture log;
        auto world = worldIn(folder.path());
        EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), Topics{"news_ALL"});
        EXPECT_EQ(world->shared<PushServer>().topicsOf("tablet"), Topics{"chat_2"});
        EXPECT_EQ(reached(*world, "news_ALL"), 1);
        EXPECT_FALSE(log.contains("is damaged"));
        if (std::filesystem::exists(file.string() + ".other")) {
            EXPECT_EQ(tandivo::test::fileText(file.string() + ".other"), changed);
        }
    }
}

// A file of the older form (one document on one line) read as it was, then changed: written whole in the
// form of records, and every registration it held still there.
TEST(PushRegistrationsFile, AFileOfTheOlderFormIsWrittenWholeAtItsFirstChange) {
    tandivo::test::TempFolder folder;
    const auto file = registrationsIn(folder.path());
    writeText(file, R"({"token-1": {"device": "phone", "holder": {"uid": "", "email": "", "generation": 0}, "topics": {"news_ALL": {"uid": "", "email": "", "generation": 0}}}})");
    {
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        EXPECT_EQ(push.topicsOf("phone"), Topics{"news_ALL"});
        EXPECT_EQ(reached(*world, "news_ALL"), 1);
        ASSERT_EQ(push.subscribe("token-1", "chat_1"), std::nullopt);
    }
    EXPECT_NE(tandivo::test::fileText(file).find("\"records\":["), std::string::npos);
    auto world = worldIn(folder.path());
    EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), (Topics{"chat_1", "news_ALL"}));
    EXPECT_EQ(reached(*world, "chat_1"), 1);
}

// One topic changed again and again, each change leaving the one before it stale: subscribed and
// unsubscribed, or subscribed for two members in turn. The file holds what stands and a bounded number of
// records that no longer do, however many changes were made.
TEST(PushRegistrationsFile, RecordsReplacedOrEndedDoNotPileUp) {
    for (const bool twoMembers : {false, true}) {
        SCOPED_TRACE(twoMembers ? "subscribed for two members in turn" : "subscribed and unsubscribed");
        tandivo::test::TempFolder folder;
        const auto file = registrationsIn(folder.path());
        {
            auto world = worldIn(folder.path());
            auto& push = world->shared<PushServer>();
            const std::string token = push.registerDevice("phone").value.value();
            const std::string ana = idTokenOf(*world, "ana"), bob = idTokenOf(*world, "bob");
            for (int n = 0; n < 300; ++n) {
                ASSERT_EQ(push.subscribe(token, "chat_1", twoMembers ? ana : ""), std::nullopt);
                ASSERT_EQ(twoMembers ? push.subscribe(token, "chat_1", bob) : push.unsubscribe(token, "chat_1"), std::nullopt);
            }
            ASSERT_EQ(push.subscribe(token, "news_ALL"), std::nullopt);
            const std::string text = tandivo::test::fileText(file);
            EXPECT_LT(std::count(text.begin(), text.end(), '\n'), 200) << "of 600 changes to one topic";
            EXPECT_EQ(reached(*world, "chat_1"), twoMembers ? 1 : 0);
            EXPECT_EQ(reached(*world, "news_ALL"), 1);
        }
        auto world = worldIn(folder.path());
        EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), twoMembers ? (Topics{"chat_1", "news_ALL"}) : Topics{"news_ALL"});
    }
}

// A record an older version wrote (no check of its own) whose token is missing or no text: it holds no
// registration the service can use; the registrations beside it are kept and the file set aside.
TEST(PushRegistrationsFile, ARecordWithoutItsTokenIsSetAsideWithTheFile) {
    const std::string nobody = R"({"uid":"","email":"","generation":0})";
    for (const std::string& record : std::vector<std::string>{R"({"endedToken":5})", R"({"endedToken":null})", R"({"device":"tablet","holder":)" + nobody + "}",
                                     R"({"token":7,"device":"tablet","holder":)" + nobody + "}"}) {
        SCOPED_TRACE(record);
        tandivo::test::TempFolder folder;
        const auto file = registrationsIn(folder.path());
        writeText(file, "{\"records\":[\n"
                        R"({"token":"t1","device":"phone","holder":)" + nobody + "},\n" +
                        R"({"token":"t1","topic":"news_ALL","member":)" + nobody + "},\n" + record + "\n]}\n");
        LogCapture log;
        auto world = worldIn(folder.path());
        EXPECT_TRUE(world->shared<PushServer>().knowsToken("t1"));
        EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), Topics{"news_ALL"});
        EXPECT_EQ(world->shared<PushServer>().topicsOf("tablet"), Topics{});
        EXPECT_EQ(reached(*world, "news_ALL"), 1);
        EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged-1"));
        EXPECT_TRUE(log.contains("1 lines torn or unreadable"));
    }
}

// The first lines of file holding earlier and later, earlier's before later's, swapped: two whole records out
// of their order, each still as it was written.
void swapLines(const std::filesystem::path& file, const std::string& earlier, const std::string& later) {
    std::vector<std::string> lines;
    std::istringstream in(tandivo::test::fileText(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto holding = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    const auto first = holding(earlier), second = holding(later);
    ASSERT_NE(first, lines.end());
    ASSERT_NE(second, lines.end());
    ASSERT_LT(first, second);
    std::iter_swap(first, second);
    std::string swapped;
    for (const auto& line : lines) swapped += line + "\n";
    writeText(file, swapped);
}

// Two whole lines of the file swapped, so that a registration's end comes before a later record of the same
// registration (a subscription, a subscription's end, or its holder): that record, of a registration no
// longer held, is passed over, and everything else is read as it was written.
TEST(PushRegistrationsFile, ARecordOfARegistrationAlreadyEndedIsPassedOver) {
    const std::string holder = R"({"holder")";
    for (const std::string& moved : {std::string(R"("topic":"news_ALL")"), std::string(R"("endedTopic":"news_ALL")"), holder}) {
        SCOPED_TRACE(moved);
        tandivo::test::TempFolder folder;
        const auto file = registrationsIn(folder.path());
        std::string first, second;
        {
            auto world = worldIn(folder.path());
            auto& push = world->shared<PushServer>();
            first = push.registerDevice("phone").value.value();
            if (moved == holder) {
                ASSERT_EQ(push.holdRegistration(first, idTokenOf(*world, "ann")).value, true);
            } else {
                ASSERT_EQ(push.subscribe(first, "news_ALL"), std::nullopt);
            }
            if (moved.starts_with(R"("ended)")) {
                ASSERT_EQ(push.unsubscribe(first, "news_ALL"), std::nullopt);
            }
            second = push.registerDevice("phone").value.value();
            ASSERT_EQ(push.subscribe(second, "chat_1"), std::nullopt);
        }
        ASSERT_NO_FATAL_FAILURE(swapLines(file, moved, R"("endedToken")"));

        LogCapture log;
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        EXPECT_FALSE(push.knowsToken(first));
        EXPECT_TRUE(push.knowsToken(second));
        EXPECT_EQ(push.topicsOf("phone"), Topics{"chat_1"});
        EXPECT_EQ(reached(*world, "news_ALL"), 0);
        EXPECT_EQ(reached(*world, "chat_1"), 1);
        EXPECT_FALSE(log.contains("registrations file")) << log.lines().front();
    }
}

// A subscription's end swapped with the subscription it ended: the end, of a topic the registration does not
// hold yet (and nobody follows), is passed over, and the subscription read after it stands.
TEST(PushRegistrationsFile, AnEndReadBeforeItsSubscriptionIsPassedOver) {
    tandivo::test::TempFolder folder;
    const auto file = registrationsIn(folder.path());
    {
        auto world = worldIn(folder.path());
        auto& push = world->shared<PushServer>();
        const std::string phone = push.registerDevice("phone").value.value();
        ASSERT_EQ(push.subscribe(phone, "news_ALL"), std::nullopt);
        ASSERT_EQ(push.unsubscribe(phone, "news_ALL"), std::nullopt);
    }
    ASSERT_NO_FATAL_FAILURE(swapLines(file, R"("topic":"news_ALL")", R"("endedTopic":"news_ALL")"));

    LogCapture log;
    auto world = worldIn(folder.path());
    EXPECT_EQ(world->shared<PushServer>().topicsOf("phone"), Topics{"news_ALL"});
    EXPECT_EQ(reached(*world, "news_ALL"), 1);
    EXPECT_FALSE(log.contains("registrations file"));
}

}  // namespace
}  // namespace platform::cloud
