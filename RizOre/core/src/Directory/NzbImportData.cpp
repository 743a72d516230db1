// The address-book handler's import-data entry.
#include <cstdint>

// Without a record or an engine: -1; the import itself is not offered yet (0).
extern "C" int32_t NzbHandler_ImportData(void* engine, const void* request, int32_t) {
    if (!engine || !request) return -1;
    return 0;
}
