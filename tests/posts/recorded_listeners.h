#pragma once
// A finder for the listeners a cloud manager recorded, named as "<type> <branch><path below the branch>" and
// sorted, so a test can compare them with the list it expects.
#include <algorithm>
#include <string>
#include <vector>

#include "core/MyTD_CloudManager_Base.h"

namespace tandivo::test {

// branchUrl is the address of the manager's branch node (its getPosts() / getSections()), named branch.
inline std::vector<std::string> recordedListeners(const MyTD_CloudManager_Base& manager, const std::string& branchUrl,
                                                  const std::string& branch) {
    std::vector<std::string> names;
    for (const auto& entry : manager.handlers().entries()) {
        names.push_back(entry.handlerType + " " + branch + entry.absolutePath.substr(branchUrl.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tandivo::test
