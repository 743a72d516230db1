/*
 * Formats text into a bounded buffer that always ends in a zero, and returns the full length even
 * when the text was cut.
 */
#include "SafeFormat.h"

#include <cstdio>

int SafeVsnprintf(char* buffer, size_t size, const char* format, va_list arguments) {
    if (!buffer || size == 0) {
        va_list copy;
        // Measuring consumes a copy, so the caller's list stays unread.
        va_copy(copy, arguments);
        int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        return n;
    }
    int n = std::vsnprintf(buffer, size, format, arguments);
    buffer[size - 1] = 0;
    return n;
}

int SafeSnprintf(char* buffer, size_t size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = SafeVsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}
