/*
 * Matches a recorded listener by exact address and type, case included.
 */
#include "core/MyTD_NetworkData_Handler.h"

namespace tandivo {

bool MyTD_NetworkData_Handler::isFor(std::string_view path, std::string_view type) const {
    return absolutePath == path && handlerType == type;
}

}  // namespace tandivo
