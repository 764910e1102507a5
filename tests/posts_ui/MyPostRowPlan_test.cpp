// The rows a post shows in a list, and the message as a list shows it: cut at 200 UTF-16 units, never
// inside a character.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "posts_ui/MyPostRowPlan.h"

namespace tandivo {
namespace {

using Part = MyPostRowPlan::Part;

struct PlanCase {
    const char* name;
    std::string title;
    std::string message;
    int attachments;
    std::vector<Part> parts;
};
void PrintTo(const PlanCase& c, std::ostream* out) { *out << c.name; }

class RowPlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RowPlanTest, ThePresentPartsInOrder) {
    const PlanCase& c = GetParam();
    MyTD_Post post;
    post.main.title = c.title;
    post.main.message = c.message;
    for (int i = 0; i < c.attachments; ++i) {
        MyTD_Post_Main_Media media;
        media.mediaId = "m" + std::to_string(i);
        post.main.medias.insertUpdateMedia(media);
    }
    EXPECT_EQ(MyPostRowPlan::of(post), c.parts);
    // An event has the same rows: only the heights differ.
    post.details.post_type = "TYPE_EVENT";
    EXPECT_EQ(MyPostRowPlan::of(post), c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Posts, RowPlanTest,
    ::testing::Values(
        PlanCase{"Everything", "Title", "Message", 1, {Part::Header, Part::Title, Part::Message, Part::Media, Part::Footer}},
        PlanCase{"NoTitle", "", "Message", 3, {Part::Header, Part::Message, Part::Media, Part::Footer}},
        PlanCase{"NothingButHeaderAndFooter", "", "", 0, {Part::Header, Part::Footer}},
        PlanCase{"NullTextsCountAsEmpty", "null", "NULL", 0, {Part::Header, Part::Footer}},
        PlanCase{"TitleOnly", "Title", "", 0, {Part::Header, Part::Title, Part::Footer}}),
    [](const auto& test) { return std::string(test.param.name); });

struct CutCase {
    const char* name;
    std::string message;
    std::string shown;
};
void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

const std::string kEmoji = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

class MessagePreviewTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(MessagePreviewTest, CutsAtTwoHundredUnitsOnACharacterBoundary) {
    EXPECT_EQ(MyPostRowPlan::messagePreview(GetParam().message), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MessagePreviewTest,
    ::testing::Values(CutCase{"Empty", "", ""}, CutCase{"TwoHundredShowWhole", std::string(200, 'a'), std::string(200, 'a')},
                      CutCase{"TwoHundredAndOneAreCut", std::string(201, 'a'), std::string(200, 'a') + "..."},
                      // The emoji takes units 200 and 201: it goes whole.
                      CutCase{"EmojiAcrossTheCut", std::string(199, 'a') + kEmoji + "b", std::string(199, 'a') + "..."},
                      // Units 199 and 200 (counting from 1): it ends exactly at the cut and stays.
                      CutCase{"EmojiEndingAtTheCut", std::string(198, 'a') + kEmoji + "bc", std::string(198, 'a') + kEmoji + "..."},
                      // Two hundred units of emoji and accents show whole though their bytes are many more.
                      CutCase{"WideCharactersCountAsUnits", repeated(kEmoji, 100), repeated(kEmoji, 100)},
                      CutCase{"AccentsAreOneUnitEach", std::string(201, 'a').replace(0, 1, "\xC3\xA9"),
                              std::string(200, 'a').replace(0, 1, "\xC3\xA9") + "..."}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tandivo
