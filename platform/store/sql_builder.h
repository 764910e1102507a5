#pragma once
// Turns fetch requests and predicates into SQL for one entity. Only names declared in the model reach
// the text (quoted); every value travels as a bound parameter. Stateless.
//
// Each predicate leaf is two-valued (true or false, never SQL's unknown), so "not" is the plain logical
// negation also on rows with missing values.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/store/fetch_request.h"
#include "platform/store/model.h"

namespace platform::store {

struct SqlText {
    std::string sql;
    std::vector<Value> binds;
};

std::string sqlName(std::string_view name);

Result<SqlText> whereClause(const Entity& entity, const Predicate& predicate);
// SELECT rowid and every attribute, in declaration order.
Result<SqlText> selectSql(const Entity& entity, const FetchRequest& request);
Result<SqlText> countSql(const Entity& entity, const std::optional<Predicate>& predicate);
// Statements on the attributes at the given positions; their binds are the values then the row id.
std::string insertSql(const Entity& entity, const std::vector<size_t>& attributes);
std::string updateSql(const Entity& entity, const std::vector<size_t>& attributes);
std::string deleteSql(const Entity& entity);

}  // namespace platform::store
