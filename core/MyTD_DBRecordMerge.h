#pragma once
// The read-merge-save step of the record tables: under the store lock, the stored record of an id (or a
// new one), changed, given that id back, and saved, so a merge is one step for every other user of the
// store. Stateless; any thread.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/MyTD_DBManager.h"
#include "core/MyTD_Utils.h"
#include "core/MyTandivo.h"
#include "platform/foundation/log.h"

namespace tandivo {

class MyTD_DBRecordMerge {
public:
    MyTD_DBRecordMerge() = delete;

    // stored(id) answers the stored record or none, idOf(record) its identifier field, save(record) writes
    // it. The merged record keeps the given id, so the row written is always the one asked for (a part
    // merge resets the identifier it names). An empty or "null" id reads and stores nothing: change runs
    // on a new record, which is answered, and "<context> stored nothing for a record without identifier"
    // is logged.
    template <class Record, class Stored, class IdOf, class Save, class Change>
    static Record run(std::string_view context, const std::string& id, Stored&& stored, IdOf&& idOf, Save&& save,
                      Change&& change) {
        if (MyTD_Utils::isStringEmptyOrNull(id)) {
            platform::systemLog(std::string(context) + " stored nothing for a record without identifier");
            Record record;
            change(record);
            return record;
        }
        std::lock_guard lock(MyTandivo::dbManager().dbSynchObject());
        Record record = stored(id).value_or(Record{});
        change(record);
        idOf(record) = id;
        save(record);
        return record;
    }
};

}  // namespace tandivo
