// Bounded formatting: the result always ends in a zero byte inside the buffer.
#pragma once
#include <cstdarg>
#include <cstddef>

#define MI_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))

// vsnprintf, then a zero byte at position size - 1; returns vsnprintf's result (the length
// the whole text needs).  A null buffer or a size of 0 writes nothing.
int SafeVsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
    MI_PRINTF_LIKE(3, 0);
int SafeSnprintf(char* buffer, size_t size, const char* format, ...) MI_PRINTF_LIKE(3, 4);

// Formats into a character array, never past its end (the size comes from the array).
template <size_t N>
int FormatString(char (&buffer)[N], const char* format, ...) MI_PRINTF_LIKE(2, 3);

template <size_t N> int FormatString(char (&buffer)[N], const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    int n = SafeVsnprintf(buffer, N, format, arguments);
    va_end(arguments);
    return n;
}
