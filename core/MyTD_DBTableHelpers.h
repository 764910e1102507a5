#pragma once
// The small steps every owner-scoped table manager takes beside its method trace (MyTD_MethodLog): a
// column write that logs a refused value rather than failing the whole save, a JSON column read that logs
// text that is no JSON, and the row of a key. Constant values each manager keeps file-local; callable from
// any thread, under the store lock where the row needs it (MyTD_DBManager::dbSynchObject).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/MyTD_ManagerHelpers.h"
#include "platform/store/object.h"
#include "platform/store/predicate.h"
#include "platform/store/value.h"

namespace tandivo {

// Sets a column of a row; a refused value leaves the row's old one and is logged as
// "<context> <column>: <reason>".
class MyTD_DBColumnWriter {
public:
    constexpr explicit MyTD_DBColumnWriter(std::string_view context) : context_(context) {}
    void operator()(platform::store::Object& row, const char* column, platform::store::Value value) const;

private:
    std::string_view context_;
};

// Fills a record part from a JSON column of a row. A column without text leaves the part as it is; text
// that does not parse fills the part from nothing (a field record ends reset) and is logged as
// "<context> <column>: not JSON".
class MyTD_DBJsonColumnReader {
public:
    constexpr explicit MyTD_DBJsonColumnReader(std::string_view context) : context_(context) {}
    template <class Part>
    void operator()(const platform::store::Object& row, const char* column, Part& part) const {
        const auto text = row.text(column);
        if (text && !text->empty()) part.setFromDictionary(parse(*text, column));
    }

private:
    nlohmann::json parse(const std::string& text, const char* column) const;
    std::string_view context_;
};

// The owner of the row a table's save is about to write: the logged member, or nothing when the record has no
// identifier ("<classPrefix>save refused <what> without identifier") or nobody is logged in ("<classPrefix>save
// stored nothing: nobody is logged in"). Under the store lock, which the save keeps until it has written.
std::optional<std::string> MyTD_DBSaveOwner(std::string_view classPrefix, const std::string& identifier,
                                            std::string_view what);

// The texts of column over the entity's rows that match predicate (rows without one left out), in no set
// order; empty when the fetch fails. Under the store lock.
std::vector<std::string> MyTD_DBColumnTexts(const std::string& entityName, const platform::store::Predicate& predicate,
                                            const char* column);

// A column a table took after files were kept: their rows read it as null. Gives each row of predicate
// without a value its value (what value makes of the row, written by put) and saves, so the column's index
// answers for them as for the others; once given, nothing is left to give. The rows are read in the order of
// orderColumn when given, as an index whose last column it is holds them. Under the store lock.
void MyTD_DBFillAddedColumn(const std::string& entityName, const platform::store::Predicate& predicate,
                            const char* column, const MyTD_DBColumnWriter& put,
                            const std::function<platform::store::Value(const platform::store::Object&)>& value,
                            const char* orderColumn = nullptr);

// A table's row by its key columns (each equal to its value, bound as a parameter), or a new row holding
// them. Under the store lock.
class MyTD_DBKeyedRow {
public:
    using Key = std::vector<std::pair<const char*, std::string>>;

    // The first row of the entity with that key, or none.
    static std::optional<platform::store::Object> find(const std::string& entityName, const Key& key);
    // find, else a new row with the key columns written by put; none when the store cannot make one.
    static std::optional<platform::store::Object> findOrCreate(const std::string& entityName, const Key& key,
                                                               const MyTD_DBColumnWriter& put);
};

}  // namespace tandivo
