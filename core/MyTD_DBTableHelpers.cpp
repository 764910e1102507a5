#include "core/MyTD_DBTableHelpers.h"

#include <string>
#include <utility>

#include "core/MyTD_RecordJson.h"
#include "core/MyTD_Utils.h"
#include "platform/foundation/log.h"

namespace tandivo {

void MyTD_DBMethodLog::operator()(std::string_view method) const {
    MyTD_Utils::logCurrentMethod(std::string(classPrefix_) + std::string(method));
}

void MyTD_DBColumnWriter::operator()(platform::store::Object& row, const char* column,
                                     platform::store::Value value) const {
    if (auto error = row.set(column, std::move(value))) {
        platform::systemLog(std::string(context_) + " " + column + ": " + error->description);
    }
}

nlohmann::json MyTD_DBJsonColumnReader::parse(const std::string& text, const char* column) const {
    nlohmann::json parsed = MyTD_RecordJson::parse(text);
    if (parsed.is_null()) platform::systemLog(std::string(context_) + " " + column + ": not JSON");
    return parsed;
}

}  // namespace tandivo
