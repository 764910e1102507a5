#pragma once
// The remote constants for the rest of the application: starts the constants listener after log-in and
// reads constants by identifier from the local copy, never from the cloud. No state. Made by the data
// manager (MyTandivo dataManager constantsManager); any thread may call it with its Device current.
#include <optional>
#include <string>

#include "core/MyTD_Constant.h"

namespace tandivo {

inline constexpr const char* ARCHITECTURE_MODE = "ARCHITECTURE_MODE";
// The root screen's layout when no "ARCHITECTURE_MODE" constant is stored.
inline constexpr const char* ARCHITECTURE_MODE_DEFAULT = "TABBAR";

class MyTD_Constants_Manager {
public:
    MyTD_Constants_Manager() = default;
    MyTD_Constants_Manager(const MyTD_Constants_Manager&) = delete;
    MyTD_Constants_Manager& operator=(const MyTD_Constants_Manager&) = delete;

    // Starts the constants listener (once, however often it is called); the log-in start calls it.
    void initializeConstants();

    // The stored constant of that identifier, whatever its availability; none when it is not stored.
    std::optional<MyTD_Constant> getConstant(const std::string& constantId);

    // The stored "ARCHITECTURE_MODE" value as it is, or "TABBAR" when that constant is not stored.
    std::string getArchitectureMode();
};

}  // namespace tandivo
