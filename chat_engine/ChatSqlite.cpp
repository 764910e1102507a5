#include "chat_engine/ChatSqlite.h"

#include "platform/foundation/format.h"

namespace tandivo::chat {

void logSqliteError(const platform::Error& error) {
    platform::systemLog(platform::format("Database returned error %d: %@",
                                         {platform::store::sqlitePrimaryCode(error), error.description}));
}

bool runSql(platform::store::SqliteConnection& connection, const std::string& sql, const SqlValues& values,
            const char* failure) {
    auto statement = connection.prepare(sql);
    platform::OptionalError error = statement.error;
    if (!error) error = statement.value->bind(values);
    if (!error) {
        auto step = statement.value->step();
        if (!step.ok()) error = step.error;
    }
    if (error) {
        platform::systemLog(failure);
        logSqliteError(*error);
        return false;
    }
    return true;
}

std::optional<std::string> textColumn(const platform::store::CachedStatement& statement, int index) {
    platform::store::Value value = statement.column(index, platform::store::AttributeType::Text);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return std::nullopt;
}

}  // namespace tandivo::chat
