// The word check measured by faults made by rule: every kind of id the cloud's data holds, made by the code
// that makes it, every string table's key and every table text with a placeholder left unfilled, each put in
// turn in a chats row's preview, must fail it. The test prints how many of each kind fail.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/screen_checks/checked_screen.h"
#include "platform/cloud/auth/server.h"
#include "platform/cloud/database/database.h"
#include "platform/foundation/locale_settings.h"
#include "platform/foundation/string_tables.h"
#include "platform/media/crypto.h"
#include "platform/ui/label.h"
#include "tests/support/ui/ui_test.h"

namespace tandivo::test {
namespace {

using namespace platform::ui;

class FixtureScreen : public ViewController {};

// A video session's id is as many random bytes as the video service draws for one, in hex.
constexpr size_t kSessionIdBytes = 16;
// How many of each kind of id are made: the push keys' random part and the hex ids change with each.
constexpr int kIdsOfAKind = 20;

// What the screen is given to show beside the tables: a member's name and a message's text.
const nlohmann::json kData = nlohmann::json::array({"Tess Tson", "Si parte alle nove"});

struct Kind {
    std::string name;
    std::vector<std::string> shown;  // each put in turn on the screen
};

class WordCheckFaultsTest : public UiTest {
protected:
    void SetUp() override {
        onMain([&] { ASSERT_FALSE(platform::LocaleSettings::current().setPreferredLanguages({"it-IT"})); });
        screen_ = showAsRoot<FixtureScreen>();
        onMain([&] {
            preview_ = std::make_shared<Label>("");
            preview_->setFrame({20, 100, 340, 60});
            preview_->setNumberOfLines(0);
            screen_->view()->addSubview(preview_);
        });
    }

    // The word check's findings on the screen with shown as the preview of Tess's message.
    std::string findings(const std::string& shown) {
        std::string found;
        onMain([&] {
            preview_->setText("Tess Tson: " + shown);
            for (const std::string& problem : screen_checks::writeCheckedScreen(application(), world.folder() / "fault.png", kData, {})) {
                if (problem.find("from neither the string tables nor the data") != std::string::npos) found += problem + "\n";
            }
        });
        return found;
    }

    // Pushes n keys made as the application makes its records' ids, under path, a step of virtual time apart.
    std::vector<std::string> pushKeys(const std::string& path, int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) {
            onMain([&] { keys.push_back(*platform::cloud::Database::of(device).reference(path).childByAutoId().key()); });
            world.advance(37);
        }
        return keys;
    }

    std::shared_ptr<FixtureScreen> screen_;
    std::shared_ptr<Label> preview_;
};

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every key of every string table in the resources, with its text.
std::vector<std::pair<std::string, std::string>> tableEntries() {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& file : std::filesystem::directory_iterator(platform::StringTables::resourcesFolder() / "strings")) {
        std::ifstream in(file.path());
        const nlohmann::json table = nlohmann::json::parse(in);
        for (const auto& [key, text] : table.items()) entries.emplace_back(key, text.get<std::string>());
    }
    return entries;
}

TEST_F(WordCheckFaultsTest, EveryIdEveryKeyAndEveryUnfilledFormatShownFailsTheWordCheck) {
    std::vector<Kind> kinds = {{"conversation ids", pushKeys("conversations", kIdsOfAKind)},
                               {"message ids", pushKeys("messages/c1", kIdsOfAKind)},
                               {"push keys (invitations, posts)", pushKeys("invitations/u1", kIdsOfAKind)},
                               {"uids", {}},
                               {"session ids", {}},
                               {"string table keys with digits", {}},
                               {"string table keys without digits", {}},
                               {"texts with a placeholder, unfilled", {}}};
    auto& auth = world.world().shared<platform::cloud::AuthServer>();
    for (int i = 0; i < kIdsOfAKind; ++i) {
        const auto session = auth.signUp("m" + std::to_string(i) + "@example.org", "password-" + std::to_string(i));
        ASSERT_TRUE(session.ok());
        kinds[3].shown.push_back(session.value->user.uid);
        kinds[4].shown.push_back(platform::media::crypto::hex(platform::media::crypto::randomBytes(world.world(), kSessionIdBytes)));
    }
    int sameAsText = 0;
    for (const auto& [key, text] : tableEntries()) {
        // A key that is its own text, case aside ("info": "Info"), shows as the text.
        if (lowered(key) == lowered(text)) {
            ++sameAsText;
            continue;
        }
        kinds[key.find_first_of("0123456789") == std::string::npos ? 6 : 5].shown.push_back(key);
        if (text.find('%') != std::string::npos) kinds[7].shown.push_back(text);
    }
    std::printf("| kind | put on the screen | fail the word check |\n| --- | --- | --- |\n");
    for (const Kind& kind : kinds) {
        ASSERT_FALSE(kind.shown.empty()) << kind.name;
        int failed = 0;
        for (const std::string& shown : kind.shown) {
            if (!findings(shown).empty()) ++failed;
            else ADD_FAILURE() << kind.name << ": \"" << shown << "\" passes";
        }
        std::printf("| %s | %zu | %d |\n", kind.name.c_str(), kind.shown.size(), failed);
    }
    std::printf("(%d keys are their own text, case aside, and show as it)\n", sameAsText);
    // The row as the application fills it passes: the rule fails only what it must.
    EXPECT_EQ(findings("Si parte alle nove"), "");
}

}  // namespace
}  // namespace tandivo::test
