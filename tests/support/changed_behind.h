#pragma once
// The ways a kept file its owner adds to in place can change behind the owner's back, for the tests that the
// owner's next change writes it whole rather than adding to what is no longer its file.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/checked_records.h"

namespace tandivo::test {

struct ChangeBehind {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
};

// For a file holding a list named list of held records: a line added at its end, the list written anew with none
// and with held + 1 of record(i) (records the owner reads, as long as its own), the file taken away, given a
// second name, and written anew to its size in another form.
inline std::vector<ChangeBehind> changesBehindTheOwner(const std::string& list, size_t held,
                                                       const std::function<nlohmann::json(size_t)>& record) {
    const auto writeList = [list](const std::filesystem::path& file, size_t count, const std::function<nlohmann::json(size_t)>& of) {
        std::ofstream(file, std::ios::trunc | std::ios::binary) << platform::checkedListText(nlohmann::json::object(), list, count, of);
    };
    return {
        {"a line added at its end, longer than a record",
         [](const auto& file) { std::ofstream(file, std::ios::app) << "{\"note\":\"" << std::string(1000, 'x') << "\"}\n"; }},
        {"written anew shorter, with no record",
         [writeList](const auto& file) { writeList(file, 0, [](size_t) { return nlohmann::json(); }); }},
        {"taken away", [](const auto& file) { std::filesystem::remove(file); }},
        {"written anew longer, with a record more, to the same end",
         [writeList, held, record](const auto& file) { writeList(file, held + 1, record); }},
        {"given a second name, which must not change with it",
         [](const auto& file) { std::filesystem::create_hard_link(file, file.string() + ".other"); }},
        {"written anew to the same size, in another form with another end",
         [](const auto& file) {
             const auto size = std::filesystem::file_size(file);
             std::ofstream(file, std::ios::trunc | std::ios::binary) << "{\"note\":\"" << std::string(size - 11, 'x') << "\"}";
         }},
    };
}

}  // namespace tandivo::test
