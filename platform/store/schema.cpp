#include "platform/store/schema.h"

#include <set>
#include <string>

#include "platform/store/sql_builder.h"
#include "platform/store/sqlite_connection.h"

namespace platform::store {
namespace {

const char* columnType(AttributeType type) {
    switch (type) {
        case AttributeType::Text: return "TEXT";
        case AttributeType::Integer:
        case AttributeType::Boolean: return "INTEGER";
        case AttributeType::Real: return "REAL";
        case AttributeType::Bytes: return "BLOB";
    }
    return "ANY";
}

std::string columnDefinition(const Attribute& attribute) {
    return sqlName(attribute.name) + " " + columnType(attribute.type);
}

// The names of the table's columns; empty when the table does not exist.
Result<std::set<std::string>> existingColumns(SqliteConnection& connection, const Entity& entity) {
    using Answer = Result<std::set<std::string>>;
    auto statement = connection.prepare("PRAGMA table_info(" + sqlName(entity.name) + ")");
    if (!statement.ok()) return Answer::failure(std::move(*statement.error));
    std::set<std::string> columns;
    while (true) {
        auto row = statement.value->step();
        if (!row.ok()) return Answer::failure(std::move(*row.error));
        if (!*row.value) break;
        columns.insert(std::get<std::string>(statement.value->column(1, AttributeType::Text)));
    }
    return Answer::success(std::move(columns));
}

OptionalError applyEntity(SqliteConnection& connection, const Entity& entity) {
    auto columns = existingColumns(connection, entity);
    if (!columns.ok()) return columns.error;
    if (columns.value->empty()) {
        std::string sql = "CREATE TABLE " + sqlName(entity.name) + " (";
        for (size_t i = 0; i < entity.attributes.size(); ++i) {
            sql += (i == 0 ? "" : ", ") + columnDefinition(entity.attributes[i]);
        }
        if (auto error = connection.execute(sql + ") STRICT")) return error;
    } else {
        for (const Attribute& attribute : entity.attributes) {
            if (columns.value->count(attribute.name)) continue;
            const std::string sql =
                "ALTER TABLE " + sqlName(entity.name) + " ADD COLUMN " + columnDefinition(attribute);
            if (auto error = connection.execute(sql)) return error;
        }
    }
    for (const auto& index : entity.indexes) {
        std::string columnsText;
        for (size_t i = 0; i < index.size(); ++i) columnsText += (i == 0 ? "" : ",") + index[i];
        std::string sql = "CREATE INDEX IF NOT EXISTS " + sqlName("index:" + entity.name + "(" + columnsText + ")") +
                          " ON " + sqlName(entity.name) + " (";
        for (size_t i = 0; i < index.size(); ++i) sql += (i == 0 ? "" : ", ") + sqlName(index[i]);
        if (auto error = connection.execute(sql + ")")) return error;
    }
    return std::nullopt;
}

}  // namespace

OptionalError applySchema(SqliteConnection& connection, const Model& model) {
    if (auto error = connection.execute("BEGIN IMMEDIATE")) return error;
    for (const auto& entity : model.entities()) {
        if (auto error = applyEntity(connection, *entity)) {
            connection.execute("ROLLBACK");
            return error;
        }
    }
    if (auto error = connection.execute("COMMIT")) {
        connection.execute("ROLLBACK");
        return error;
    }
    return std::nullopt;
}

}  // namespace platform::store
