#pragma once
// The one place where the data layer's shared objects live: class-level getters that create each object
// on first use and keep it for the life of the current Device (the application's process), the start-up
// of the data layer (configure) and two values kept in user defaults. Any thread may call it; each object
// is created exactly once per Device, whatever the threads.
#include <optional>
#include <string>

namespace tandivo {

class MyTD_Data_Manager;
class MyTD_Login_Manager;
class MyTD_CoreDataManager;
class MyTD_DBManager;
class MyTD_NetworkManager;
class MyTD_PushManager;
class MyTD_SpecializationManager;

class MyTandivo {
public:
    MyTandivo() = delete;

    static MyTD_Data_Manager& dataManager();
    static MyTD_Login_Manager& loginManager();
    static MyTD_CoreDataManager& coreDataManager();
    static MyTD_DBManager& dbManager();
    static MyTD_NetworkManager& networkManager();
    static MyTD_PushManager& pushManager();
    static MyTD_SpecializationManager& specializationManager();

    // The start-up of the data layer, once per Device at launch, before anything else touches the cloud
    // database: offline persistence on, then initialize on the data, log-in, core-data, DB, network (which
    // starts the connection and version watches) and push managers, in that order. The specialization
    // manager is made on its first use.
    static void configure();

    // The first opening (the initial download after log-in) done, per user on this Device. With nobody
    // logged in there is no flag: setFirstOpeningDone writes nothing and isFirstOpeningDone answers false.
    static void setFirstOpeningDone();
    static bool isFirstOpeningDone();

    // The selected congress, stored and read unchanged.
    static void setCongressSelected(const std::string& congress);
    static std::optional<std::string> getCongressSelected();

    // With a user logged in, writes "\n\nDATABASE USER:\n" to the system log; otherwise nothing.
    static void debugUserPrint();
};

}  // namespace tandivo
