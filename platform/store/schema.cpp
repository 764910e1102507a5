/*
 * Compares the file's tables with the model inside one write transaction and issues the statements
 * that close the gap. applySchema checks the schema version first, then takes each entity in turn:
 * read its columns, create the table or check and extend it, then create its indexes. The first
 * error rolls everything back and is returned, so a file is either brought fully up to the model
 * or left as it was.
 */
#include "platform/store/schema.h"

#include <map>
#include <variant>
#include <string>

#include "platform/foundation/log.h"
#include "platform/store/sql_builder.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"

namespace platform::store {
namespace {

// Used both to declare columns and to check existing ones, so the two agree. Boolean and integer
// share INTEGER, so changing an attribute between those two types passes the check in otherShape.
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

// Shared by CREATE TABLE and ALTER TABLE. It adds no NOT NULL, so any attribute can hold null and
// a column can be added to a table that already has rows.
std::string columnDefinition(const Attribute& attribute) {
    return sqlName(attribute.name) + " " + columnType(attribute.type);
}

// A column as the file declares it.
struct Column {
    std::string type;
    bool required = false;  // NOT NULL without a default: every insert must name it
};

// The table's columns by name; empty when the table does not exist.
Result<std::map<std::string, Column>> existingColumns(SqliteConnection& connection, const Entity& entity) {
    using Answer = Result<std::map<std::string, Column>>;
    // Each row describes one column: 1 is its name, 2 its declared type, 3 its NOT NULL flag and 4
    // its default. The results are copied into a map, so the statement is released before
    // applyEntity alters the table.
    auto statement = connection.prepare("PRAGMA table_info(" + sqlName(entity.name) + ")");
    if (!statement.ok()) return Answer::failure(std::move(*statement.error));
    std::map<std::string, Column> columns;
    while (true) {
        auto row = statement.value->step();
        if (!row.ok()) return Answer::failure(std::move(*row.error));
        if (!*row.value) break;
        const auto& step = *statement.value;
        // A column without a default reads as null here, which is the monostate alternative.
        const bool noDefault = std::holds_alternative<std::monostate>(step.column(4, AttributeType::Text));
        columns[std::get<std::string>(step.column(1, AttributeType::Text))] =
            Column{std::get<std::string>(step.column(2, AttributeType::Text)), step.integer(3) != 0 && noDefault};
    }
    return Answer::success(std::move(columns));
}

// Why the table cannot serve the entity, or nothing: another build's table whose writes would fail (a
// declared attribute of another type in a strict table, or a column every insert must name).
OptionalError otherShape(const Entity& entity, const std::map<std::string, Column>& columns) {
    // Walks the file's columns, not the model's: a declared attribute with no column is no
    // mismatch, since applyEntity adds it afterwards. An unknown column is tolerated when it
    // allows null or has a default, because inserts can leave it out.
    for (const auto& [name, column] : columns) {
        const auto index = entity.attributeIndex(name);
        if (index && column.type != columnType(entity.attributes[*index].type)) {
            return storeError(StoreErrorCode::Damaged, "the column " + entity.name + "." + name + " is of another type");
        }
        if (!index && column.required) {
            return storeError(StoreErrorCode::Damaged, "the table " + entity.name + " requires a column " + name +
                                                           " this build does not know");
        }
    }
    return std::nullopt;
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
        if (auto error = otherShape(entity, *columns.value)) return error;
        for (const Attribute& attribute : entity.attributes) {
            // A name match suffices here because otherShape has already compared the types.
            if (columns.value->count(attribute.name)) continue;
            const std::string sql =
                "ALTER TABLE " + sqlName(entity.name) + " ADD COLUMN " + columnDefinition(attribute);
            if (auto error = connection.execute(sql)) return error;
        }
    }
    for (const auto& index : entity.indexes) {
        std::string columnsText;
        for (size_t i = 0; i < index.size(); ++i) columnsText += (i == 0 ? "" : ",") + index[i];
        // The name spells out the column list, for example "index:Note(folder,date)", so IF NOT
        // EXISTS skips only an index declared with the same columns in the same order. The colon
        // cannot occur in an entity name, which keeps index and table names apart.
        std::string sql = "CREATE INDEX IF NOT EXISTS " + sqlName("index:" + entity.name + "(" + columnsText + ")") +
                          " ON " + sqlName(entity.name) + " (";
        for (size_t i = 0; i < index.size(); ++i) sql += (i == 0 ? "" : ", ") + sqlName(index[i]);
        if (auto error = connection.execute(sql + ")")) return error;
    }
    return std::nullopt;
}

// Another schema version is another build's file, whatever its tables.
OptionalError checkSchemaVersion(SqliteConnection& connection) {
    // A new file reports 0, which equals kSchemaVersion, so it passes without anything being
    // written. The statement is released on return, before the caller may roll back.
    auto statement = connection.prepare("PRAGMA user_version");
    if (!statement.ok()) return statement.error;
    auto row = statement.value->step();
    if (!row.ok()) return row.error;
    const auto version = *row.value ? std::get<int64_t>(statement.value->column(0, AttributeType::Integer)) : 0;
    if (version != kSchemaVersion) return storeError(StoreErrorCode::Damaged, "schema version " + std::to_string(version));
    return std::nullopt;
}

// Ends the transaction a failure broke off. The failure is what the caller hears; a rollback refused too
// (SQLite ends some transactions itself on an error) is only logged.
void rollBack(SqliteConnection& connection) {
    if (auto error = connection.execute("ROLLBACK")) systemLog("store: the schema's rollback failed: " + error->text());
}

}  // namespace

OptionalError applySchema(SqliteConnection& connection, const Model& model) {
    // IMMEDIATE takes the write lock at once, so no other connection can change the schema between
    // the checks and the statements based on them.
    if (auto error = connection.execute("BEGIN IMMEDIATE")) return error;
    if (auto error = checkSchemaVersion(connection)) {
        rollBack(connection);
        return error;
    }
    for (const auto& entity : model.entities()) {
        if (auto error = applyEntity(connection, *entity)) {
            rollBack(connection);
            return error;
        }
    }
    // A refused commit, for instance when the file is busy, can leave the transaction open, so it
    // is rolled back too.
    if (auto error = connection.execute("COMMIT")) {
        rollBack(connection);
        return error;
    }
    return std::nullopt;
}

}  // namespace platform::store
