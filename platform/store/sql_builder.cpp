/*
 * Writes the SQL text for one entity and collects the values to bind alongside it. Compiler walks
 * a predicate tree depth first and appends text and binds in the same order, so the nth
 * placeholder belongs to the nth bind. selectSql and countSql put the resulting condition into
 * their own statements, and selectSql adds its limit binds after it. The insert, update and delete
 * builders return text alone, leaving the values to their caller.
 */
#include "platform/store/sql_builder.h"

#include "platform/store/store_error.h"
#include "platform/store/text_folding.h"

namespace platform::store {
namespace {

using Kind = Predicate::Kind;

Error predicateError(const Entity& entity, const std::string& description) {
    return storeError(StoreErrorCode::Predicate, "predicate on " + entity.name + ": " + description);
}

// Returns null for other kinds. leaf calls it only after its switch has returned for those, so the
// result can be joined to a string there.
const char* comparisonOperator(Kind kind) {
    switch (kind) {
        case Kind::Less: return " < ?";
        case Kind::LessOrEqual: return " <= ?";
        case Kind::Greater: return " > ?";
        case Kind::GreaterOrEqual: return " >= ?";
        default: return nullptr;
    }
}

// Serves one predicate: take moves the result out. After an error the output is left half written,
// and whereClause drops it with the compiler.
class Compiler {
public:
    explicit Compiler(const Entity& entity) : entity_(entity) {}

    OptionalError compile(const Predicate& predicate) {
        switch (predicate.kind()) {
            case Kind::And: return connective(predicate, " AND ");
            case Kind::Or: return connective(predicate, " OR ");
            case Kind::Not: {
                // The parentheses make NOT cover the whole operand, whatever operators its text
                // contains.
                out_.sql += "NOT (";
                if (auto error = compile(predicate.operands().front())) return error;
                out_.sql += ')';
                return std::nullopt;
            }
            default: return leaf(predicate);
        }
    }

    SqlText take() { return std::move(out_); }

private:
    OptionalError connective(const Predicate& predicate, const char* joiner) {
        // Keeps the tree's grouping in the text: a && (b || c) becomes (a AND (b OR c)), which
        // without the inner pair SQL would read as (a AND b) OR c.
        out_.sql += '(';
        for (size_t i = 0; i < predicate.operands().size(); ++i) {
            if (i > 0) out_.sql += joiner;
            if (auto error = compile(predicate.operands()[i])) return error;
        }
        out_.sql += ')';
        return std::nullopt;
    }

    OptionalError leaf(const Predicate& predicate) {
        const auto index = entity_.attributeIndex(predicate.attribute());
        if (!index) return predicateError(entity_, "unknown attribute \"" + predicate.attribute() + "\"");
        const Attribute& attribute = entity_.attributes[*index];
        const std::string column = sqlName(attribute.name);
        std::vector<Value> values;
        // Values are fitted as they are for storage, so the integer 3 compared with a real
        // attribute is bound as 3.0. A value that does not fit becomes a predicate error.
        for (const Value& value : predicate.values()) {
            auto fitted = fitValue(entity_, attribute, value);
            if (!fitted.ok()) return predicateError(entity_, fitted.error->description);
            values.push_back(std::move(*fitted.value));
        }
        const bool textOnly = predicate.kind() == Kind::BeginsWith || predicate.kind() == Kind::ContainsCaseInsensitive;
        if (textOnly && attribute.type != AttributeType::Text) {
            return predicateError(entity_, "\"" + attribute.name + "\" is not a text attribute");
        }
        switch (predicate.kind()) {
            case Kind::Equal:
                // IS is two-valued and still uses indexes.
                if (isNull(values[0])) return emit(column + " IS NULL", {});
                return emit(column + " IS ?", values);
            case Kind::NotEqual:
                if (isNull(values[0])) return emit(column + " IS NOT NULL", {});
                return emit(column + " IS NOT ?", values);
            case Kind::In: return in(column, values);
            case Kind::BeginsWith: {
                // The prefix is bound twice, once for its length and once for the comparison. With
                // "ab", the value "abc" is cut to its first 2 characters and matches. An empty
                // prefix cuts each value to "" and so matches every row whose attribute is not
                // null.
                const Value prefix = values[0];
                return emit("(" + column + " IS NOT NULL AND substr(" + column + ", 1, length(?)) = ?)",
                            {prefix, prefix});
            }
            case Kind::ContainsCaseInsensitive:
                // Both sides must be folded: the column by the SQL function registered on the
                // connection, the search text here before it is bound.
                return emit("(" + column + " IS NOT NULL AND instr(" + kFoldFunctionName + "(" + column + "), ?) > 0)",
                            {foldCase(std::get<std::string>(values[0]))});
            default: break;
        }
        // Refused rather than compiled, because SQL's comparison with null is unknown for each
        // row.
        if (isNull(values[0])) {
            return predicateError(entity_, "\"" + attribute.name + "\" cannot be ordered against null");
        }
        // The null test keeps the leaf two-valued. For a null column, "column < 5" alone is
        // unknown and stays unknown under NOT; with the test it is false, and NOT makes it true.
        return emit("(" + column + " IS NOT NULL AND " + column + comparisonOperator(predicate.kind()) + ")", values);
    }

    // Nulls are taken out of the list because IN never matches them. The list 1, null, 2 gives ((c
    // IS NOT NULL AND c IN (?, ?)) OR c IS NULL) with binds 1 and 2, a list of nulls gives (c IS
    // NULL), and an empty one gives (0), which is false for each row.
    OptionalError in(const std::string& column, const std::vector<Value>& values) {
        std::vector<Value> present;
        bool withNull = false;
        for (const Value& value : values) {
            if (isNull(value)) withNull = true;
            else present.push_back(value);
        }
        std::string sql = "(";
        if (!present.empty()) {
            sql += "(" + column + " IS NOT NULL AND " + column + " IN (";
            for (size_t i = 0; i < present.size(); ++i) sql += i == 0 ? "?" : ", ?";
            sql += "))";
        }
        if (withNull) sql += std::string(present.empty() ? "" : " OR ") + column + " IS NULL";
        if (present.empty() && !withNull) sql += "0";
        sql += ")";
        return emit(sql, present);
    }

    OptionalError emit(const std::string& sql, const std::vector<Value>& binds) {
        out_.sql += sql;
        out_.binds.insert(out_.binds.end(), binds.begin(), binds.end());
        return std::nullopt;
    }

    const Entity& entity_;
    SqlText out_;
};

// The suffix follows each name: "" gives a plain list, " = ?" gives the assignments of an UPDATE.
std::string columnList(const Entity& entity, const std::vector<size_t>& attributes, const char* suffix) {
    std::string sql;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (i > 0) sql += ", ";
        sql += sqlName(entity.attributes[attributes[i]].name) + suffix;
    }
    return sql;
}

}  // namespace

// Quoting lets a keyword such as order serve as a name. Quotes inside the name are not doubled, so
// it must contain none; the model's identifiers meet that.
std::string sqlName(std::string_view name) { return "\"" + std::string(name) + "\""; }

Result<SqlText> whereClause(const Entity& entity, const Predicate& predicate) {
    Compiler compiler(entity);
    if (auto error = compiler.compile(predicate)) return Result<SqlText>::failure(std::move(*error));
    return Result<SqlText>::success(compiler.take());
}

Result<SqlText> selectSql(const Entity& entity, const FetchRequest& request) {
    if (request.offset < 0) return Result<SqlText>::failure(predicateError(entity, "negative offset"));
    SqlText text;
    // The row id is column 0, so the attribute at position i is read from column i + 1.
    text.sql = "SELECT rowid";
    for (const Attribute& attribute : entity.attributes) text.sql += ", " + sqlName(attribute.name);
    text.sql += " FROM " + sqlName(entity.name);
    if (request.predicate) {
        auto where = whereClause(entity, *request.predicate);
        if (!where.ok()) return where;
        text.sql += " WHERE " + where.value->sql;
        text.binds = std::move(where.value->binds);
    }
    text.sql += " ORDER BY ";
    for (const SortDescriptor& sort : request.sorts) {
        // Sort names go into the SQL text, so they must be declared attributes.
        if (!entity.attributeIndex(sort.attribute)) {
            return Result<SqlText>::failure(
                predicateError(entity, "cannot sort on unknown attribute \"" + sort.attribute + "\""));
        }
        text.sql += sqlName(sort.attribute) + (sort.ascending ? " ASC, " : " DESC, ");
    }
    // Ties go the way of the last sort: an index holds its rows in rowid order within one key, so a range
    // read backwards answers them in the asked order, where the other way round SQLite sorts every row the
    // range holds in a temporary B-tree before the limit can take any.
    const bool ascending = request.sorts.empty() || request.sorts.back().ascending;
    // The row id also makes the order total, so pages fetched by offset from unchanged data
    // neither repeat nor skip tied rows.
    text.sql += ascending ? "rowid ASC" : "rowid DESC";
    if (request.limit > 0 || request.offset > 0) {
        text.sql += " LIMIT ? OFFSET ?";
        // SQLite accepts OFFSET only after LIMIT and takes a negative limit as none: limit 0 with
        // offset 20 binds -1 and 20.
        text.binds.emplace_back(request.limit > 0 ? request.limit : int64_t{-1});
        text.binds.emplace_back(request.offset);
    }
    return Result<SqlText>::success(std::move(text));
}

Result<SqlText> countSql(const Entity& entity, const std::optional<Predicate>& predicate) {
    SqlText text{"SELECT count(*) FROM " + sqlName(entity.name), {}};
    if (predicate) {
        auto where = whereClause(entity, *predicate);
        if (!where.ok()) return where;
        text.sql += " WHERE " + where.value->sql;
        text.binds = std::move(where.value->binds);
    }
    return Result<SqlText>::success(std::move(text));
}

std::string insertSql(const Entity& entity, const std::vector<size_t>& attributes) {
    // SQLite has no form with empty column and value lists, so a row with nothing set needs
    // DEFAULT VALUES.
    if (attributes.empty()) return "INSERT INTO " + sqlName(entity.name) + " DEFAULT VALUES";
    std::string placeholders;
    for (size_t i = 0; i < attributes.size(); ++i) placeholders += i == 0 ? "?" : ", ?";
    return "INSERT INTO " + sqlName(entity.name) + " (" + columnList(entity, attributes, "") + ") VALUES (" +
           placeholders + ")";
}

// Needs at least one position, since SET with no assignment is not valid SQL.
std::string updateSql(const Entity& entity, const std::vector<size_t>& attributes) {
    return "UPDATE " + sqlName(entity.name) + " SET " + columnList(entity, attributes, " = ?") + " WHERE rowid = ?";
}

std::string deleteSql(const Entity& entity) { return "DELETE FROM " + sqlName(entity.name) + " WHERE rowid = ?"; }

}  // namespace platform::store
