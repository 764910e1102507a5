#pragma once
// The posts table (DB_Posts rows, keyed by post and owner). Held by the store owner (MyTandivo dbManager
// postsDBManager); any thread may call it, under the store lock.
//
// Minimal for now: the posts work adds its operations.
namespace tandivo {

class MyTD_Posts_DBManager {
public:
    MyTD_Posts_DBManager() = default;
    MyTD_Posts_DBManager(const MyTD_Posts_DBManager&) = delete;
    MyTD_Posts_DBManager& operator=(const MyTD_Posts_DBManager&) = delete;
};

}  // namespace tandivo
