/*
 * Seeds the walk's cloud database with the sections, author and posts that the news screens
 * display. Small builders shape each record as JSON, the public functions gather them into a map
 * from path to value, and write() stores that map under the environment's root. The section and
 * author ids tie the records together, so they must agree between a post, its section and its
 * path. The two smaller functions change single settings for later screens.
 */
#include "app/walk/news_walk_posts.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/walk/walk_data.h"
#include "core/MyTD_Environment.h"
#include "platform/cloud/database/server.h"
#include "platform/runtime/world.h"

namespace tandivo::app {
namespace {

constexpr const char* kAuthor = "walk-author-ana";
constexpr int64_t kFifthOfMarchNoon = 1772712000000;  // 2026-03-05 12:00 UTC
constexpr int64_t kHourMs = 3'600'000;

nlohmann::json section(const std::string& sectionId, const std::string& type, const std::string& specialization,
                       const std::string& title, int64_t sequence = 1) {
    return {{"details",
             {{"sectionId", sectionId}, {"section_type", type}, {"section_specialization", specialization},
              {"title", walkText(title, WalkLongLength::kTitle)},
              {"description", "Di che cosa tratta la sezione " + title + "."}, {"sequence", sequence}}}};
}

// The paths are keys of a JSON object, which iterates in sorted order, so posts are stored before
// sections and sections before users, whatever order they are listed in. The first failure ends
// the loop and is returned with its path; what was written before it stays.
std::string write(platform::World& world, const nlohmann::json& writes) {
    auto& server = world.shared<platform::cloud::DatabaseServer>();
    const std::string root = std::string(kEnvironmentRootName) + "/";
    for (const auto& [path, value] : writes.items()) {
        if (auto error = server.setValue(root + path, value)) return path + ": " + error->text();
    }
    return "";
}

nlohmann::json post(const std::string& postId, const std::string& sectionId, const std::string& type,
                    int64_t created, nlohmann::json main, int64_t likes) {
    // The nested braces become objects because each inner pair starts with a string. The likes
    // vary by post, while the views and messages sent are the same for all of them.
    return {{"details",
             {{"postId", postId}, {"sectionId", sectionId}, {"creatorId", kAuthor}, {"post_type", type},
              {"timestamp_creation", created}}},
            {"main", std::move(main)},
            {"counters", {{"counter_likes", likes}, {"counter_visualizations", 12}, {"counter_messages_sent", 4}}}};
}

nlohmann::json attachment(const std::string& mediaId, int64_t sequence) {
    return {{"mediaId", mediaId}, {"sequence", sequence}, {"file_type", "PDF"}, {"file_size", "240 KB"},
            {"caption", "Diapositive, parte " + std::to_string(sequence)},
            {"file_url", "https://files.example/" + mediaId},
            {"thumbnail_url", "https://files.example/" + mediaId + "_thumb"}};
}

}  // namespace

std::string writeNewsWalkPosts(platform::World& world) {
    // Posts are dated back from the world's clock, one hour apart, so their order is fixed
    // whenever the walk runs: welcome is four hours old and the oldest, note one hour old and the
    // newest. Only the congress has a fixed event date.
    const int64_t now = world.nowMs();
    nlohmann::json slides = {{"title", walkText("Diapositive della settimana", WalkLongLength::kTitle)},
                             {"message", "Le diapositive dei seminari di questa settimana, nell'ordine in cui si sono tenuti. " +
                                             std::string(240, '.')},
                             {"medias", {{"file1", attachment("file1", 1)}, {"file2", attachment("file2", 2)},
                                         {"file3", attachment("file3", 3)}}}};
    nlohmann::json cases = section("cases", "SECTION_TYPE_NORMAL", "GENERIC_ID", "Casi clinici", 2);
    // update() merges these colours into the details already built, so the title and sequence
    // stay. This is the only section given colours, and its values come both with and without the
    // leading #.
    cases["details"].update({{"color_title_text", "#FFFFFF"}, {"color_title_back", "8B1E3F"},
                             {"color_desc_text", "#5A1428"}, {"color_desc_back", "F6E9ED"}});
    const nlohmann::json writes = {
        {"sections/members", section("members", "SECTION_TYPE_NORMAL", "GENERIC_ID", "Membri")},
        {"sections/cases", cases},
        {"sections/board", section("board", "SECTION_TYPE_ADMIN", "ALL", "Direzione")},
        {std::string("users/") + kAuthor + "/public",
         {{"details", {{"userId", kAuthor}, {"firstname", walkFirstName("Ana")}, {"lastname", walkLastName("Rossi")}}}}},
        {"posts/welcome", post("welcome", "members", "TYPE_NORMAL", now - 4 * kHourMs,
                               {{"title", walkText("Benvenuti", WalkLongLength::kTitle)},
                                {"message", "La pagina delle notizie è aperta a tutti i membri."}}, 3)},
        {"posts/congress",
         post("congress", "board", "TYPE_EVENT", now - 3 * kHourMs,
              {{"title", walkText("Congresso di cardiologia", WalkLongLength::kTitle)}, {"message", "Programma e relatori."}, {"event_date", kFifthOfMarchNoon}},
              7)},
        {"posts/slides", post("slides", "members", "TYPE_NORMAL", now - 2 * kHourMs, slides, 1)},
        {"posts/note", post("note", "board", "TYPE_NORMAL", now - kHourMs, {{"title", walkText("Breve nota", WalkLongLength::kTitle)}}, 0)},
    };
    return write(world, writes);
}

// Writes only the title, leaving the section's other details in place. It belongs after
// writeNewsWalkPosts, which stores sections/cases as a whole, title included.
std::string writeSectionLongTitle(platform::World& world) {
    return write(world, {{"sections/cases/details/title", "Casi clinici della settimana dai reparti: cardiologia, medicina interna e pronto soccorso condividono i casi più difficili, gli esami richiesti, le decisioni prese e come sono andati i pazienti."}});
}

std::string writeSectionsCardMode(platform::World& world) {
    // The constant's name appears both in the path and as constantId inside the record, and the
    // two have to match.
    return write(world, {{"constants/SECTION_VISUALIZATION_MODE",
                          {{"details", {{"constantId", "SECTION_VISUALIZATION_MODE"}, {"value", "CARDS"}}}}}});
}

}  // namespace tandivo::app
