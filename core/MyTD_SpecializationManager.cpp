/*
 * Answers every call from one compile-time table and hands out copies as strings. "ALL" is a
 * separate constant without a row, so neither list contains it.
 */
#include "core/MyTD_SpecializationManager.h"

#include <array>
#include <string_view>

namespace tandivo {
namespace {

struct Specialization {
    std::string_view id;
    std::string_view name;
};

constexpr std::string_view kSpecializationAll = "ALL";
// Both lists walk this array in order, which keeps an id and its name at the same index.
constexpr std::array kSpecializations{Specialization{"GENERIC_ID", "Tutte"}};

}  // namespace

std::string MyTD_SpecializationManager::getSpecializationAll() const { return std::string(kSpecializationAll); }

std::vector<std::string> MyTD_SpecializationManager::getAllSpecializationIds() const {
    std::vector<std::string> ids;
    for (const Specialization& specialization : kSpecializations) ids.emplace_back(specialization.id);
    return ids;
}

std::vector<std::string> MyTD_SpecializationManager::getAllSpecializationNames() const {
    std::vector<std::string> names;
    for (const Specialization& specialization : kSpecializations) names.emplace_back(specialization.name);
    return names;
}

std::string MyTD_SpecializationManager::getSpecializationNameWithId(const std::string& specializationId) const {
    // Without this check "ALL" would find no row and give "". The comparison is exact:
    // "GENERIC_ID" gives "Tutte", "generic_id" gives "".
    if (specializationId == kSpecializationAll) return specializationId;
    for (const Specialization& specialization : kSpecializations) {
        if (specialization.id == specializationId) return std::string(specialization.name);
    }
    return "";
}

}  // namespace tandivo
