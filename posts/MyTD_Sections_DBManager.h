#pragma once
// The sections table (DB_Sections rows, keyed by section). Held by the store owner (MyTandivo dbManager
// sectionsDBManager); any thread may call it, under the store lock.
//
// Minimal for now: the sections work adds its operations.
namespace tandivo {

class MyTD_Sections_DBManager {
public:
    MyTD_Sections_DBManager() = default;
    MyTD_Sections_DBManager(const MyTD_Sections_DBManager&) = delete;
    MyTD_Sections_DBManager& operator=(const MyTD_Sections_DBManager&) = delete;
};

}  // namespace tandivo
