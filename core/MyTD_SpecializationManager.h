#pragma once
// The fixed table of the members' specializations, which the news topics, the sections and the profile
// screens share: ids, their display names, and "ALL", which stands for every specialization. No state;
// one per Device (MyTandivo specializationManager); any thread.
#include <string>
#include <vector>

namespace tandivo {

class MyTD_SpecializationManager {
public:
    MyTD_SpecializationManager() = default;
    MyTD_SpecializationManager(const MyTD_SpecializationManager&) = delete;
    MyTD_SpecializationManager& operator=(const MyTD_SpecializationManager&) = delete;

    // "ALL"
    std::string getSpecializationAll() const;
    // The ids in table order.
    std::vector<std::string> getAllSpecializationIds() const;
    // The display names, parallel to the ids.
    std::vector<std::string> getAllSpecializationNames() const;
    // "ALL" for "ALL"; the name of the first equal id; "" for an unknown id.
    std::string getSpecializationNameWithId(const std::string& specializationId) const;
};

}  // namespace tandivo
