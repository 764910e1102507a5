/*
 * Case-folds UTF-8 text through ICU and offers the result to SQL queries as a SQLite function.
 * foldCase widens the text to UTF-16, folds it there and converts it back, each stage going
 * through measured, which sizes a buffer and then fills it. foldFunction wraps foldCase for
 * SQLite, and registerFoldFunction binds it to one connection, so each connection whose queries
 * use it needs its own call.
 */
#include "platform/store/text_folding.h"

#include <sqlite3.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace platform::store {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Runs an ICU call that writes into a buffer: once to learn the size, once to fill it.
template <class Char, class Call>
std::vector<Char> measured(Call call) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = call(nullptr, 0, &status);
    // Overflow is the expected status here, as the sizing pass offers a capacity of 0; another
    // failure yields an empty buffer.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    // The spare unit holds the terminating NUL that ICU adds, and the resize below drops it: a
    // text of 3 units gets a buffer of 4 and comes back as 3.
    std::vector<Char> buffer(static_cast<size_t>(length) + 1);
    status = U_ZERO_ERROR;
    call(buffer.data(), static_cast<int32_t>(buffer.size()), &status);
    if (U_FAILURE(status)) return {};
    buffer.resize(static_cast<size_t>(length));
    return buffer;
}

void foldFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count because this call may convert the value to UTF-8,
    // and the count must describe the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    std::string folded = foldCase(std::string_view(text ? text : "", static_cast<size_t>(bytes)));
    // SQLITE_TRANSIENT makes SQLite take its own copy, needed because folded dies on return.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string foldCase(std::string_view utf8) {
    if (utf8.empty()) return {};
    const auto source = static_cast<int32_t>(utf8.size());
    std::vector<UChar> wide = measured<UChar>([&](UChar* out, int32_t capacity, UErrorCode* status) {
        int32_t length = 0;
        u_strFromUTF8WithSub(out, capacity, &length, utf8.data(), source, kReplacement, nullptr, status);
        return length;
    });
    std::vector<UChar> folded = measured<UChar>([&](UChar* out, int32_t capacity, UErrorCode* status) {
        return u_strFoldCase(out, capacity, wide.data(), static_cast<int32_t>(wide.size()), U_FOLD_CASE_DEFAULT,
                             status);
    });
    std::vector<char> back = measured<char>([&](char* out, int32_t capacity, UErrorCode* status) {
        int32_t length = 0;
        u_strToUTF8(out, capacity, &length, folded.data(), static_cast<int32_t>(folded.size()), status);
        return length;
    });
    return std::string(back.begin(), back.end());
}

int registerFoldFunction(sqlite3* db) {
    return sqlite3_create_function_v2(db, kFoldFunctionName, 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                      &foldFunction, nullptr, nullptr, nullptr);
}

}  // namespace platform::store
