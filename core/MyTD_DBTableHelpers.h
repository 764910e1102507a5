#pragma once
// The small steps every owner-scoped table manager takes: its method trace and a column write that logs a
// refused value rather than failing the whole save. Constant values each manager keeps file-local; callable
// from any thread, under the store lock where the row needs it (MyTD_DBManager::dbSynchObject).
#include <string_view>

#include "platform/store/object.h"
#include "platform/store/value.h"

namespace tandivo {

// Traces "<classPrefix><method>" as the current method.
class MyTD_DBMethodLog {
public:
    constexpr explicit MyTD_DBMethodLog(std::string_view classPrefix) : classPrefix_(classPrefix) {}
    void operator()(std::string_view method) const;

private:
    std::string_view classPrefix_;
};

// Sets a column of a row; a refused value leaves the row's old one and is logged as
// "<context> <column>: <reason>".
class MyTD_DBColumnWriter {
public:
    constexpr explicit MyTD_DBColumnWriter(std::string_view context) : context_(context) {}
    void operator()(platform::store::Object& row, const char* column, platform::store::Value value) const;

private:
    std::string_view context_;
};

}  // namespace tandivo
