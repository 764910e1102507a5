#pragma once
// Stores bare message rows straight into the current phone's message table, in one save, for benchmarks
// that need a long history without sending it: ids <conversation>-<tag><n>, created at start + n, sent in
// turn by the given senders, with one local status and one text.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/DB_Messages.h"
#include "bench/set_up_step.h"
#include "core/MyTD_CoreDataManager.h"
#include "core/MyTandivo.h"

namespace tandivo {

inline void storeMessageRows(const std::string& conversationId, const std::string& owner,
                             const std::vector<std::string>& senders, int count, const std::string& status,
                             const std::string& tag, int64_t start, const std::string& text = "an older line") {
    MyTD_CoreDataManager& coreData = MyTandivo::coreDataManager();
    for (int n = 0; n < count; ++n) {
        const std::string id = conversationId + "-" + tag + std::to_string(n);
        const std::string& senderId = senders[static_cast<size_t>(n) % senders.size()];
        const nlohmann::json details = {{"messageId", id},       {"conversationId", conversationId},
                                        {"conversation_type", "1_V_1"}, {"message_type", "TEXT"},
                                        {"senderId", senderId},  {"text", text},
                                        {"timestamp_creation", start + n}};
        auto row = coreData.createEntity(DB_Messages::kEntityName);
        tandivo::bench::setUpStep(row->set(DB_Messages::messageId, id));
        tandivo::bench::setUpStep(row->set(DB_Messages::ownerId, owner));
        tandivo::bench::setUpStep(row->set(DB_Messages::conversationId, conversationId));
        tandivo::bench::setUpStep(row->set(DB_Messages::conversation_type, std::string("1_V_1")));
        tandivo::bench::setUpStep(row->set(DB_Messages::message_type, std::string("TEXT")));
        tandivo::bench::setUpStep(row->set(DB_Messages::status, status));
        tandivo::bench::setUpStep(row->set(DB_Messages::timestamp_creation, start + n));
        tandivo::bench::setUpStep(row->set(DB_Messages::availability_status, std::string("")));
        tandivo::bench::setUpStep(row->set(DB_Messages::json_details, details.dump()));
        tandivo::bench::setUpStep(row->set(DB_Messages::json_media, std::string("{}")));
        tandivo::bench::setUpStep(row->set(DB_Messages::json_recipients, std::string("{}")));
    }
    coreData.saveForced();
}

}  // namespace tandivo
