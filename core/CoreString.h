#pragma once
// CoreString: the growable text of string-typed values. A plain record; the owner
// calls CoreString::Free exactly once.

#include <cstdint>

struct CoreString
{
    int32_t length = 0;   // characters before the terminating NUL
    int32_t capacity = 0; // buffer size in bytes, as recorded
    char* text = nullptr; // NUL-terminated; null in a freed string

    // A 32-byte buffer holding "" (capacity 0 and no buffer when out of memory).
    static CoreString Create();
    // An n-byte buffer holding "".
    static CoreString CreateWithCapacity(int32_t capacity);
    // "*": the default text of value limits.
    static CoreString CreateStar();
    // A copy with the source's length and capacity; an empty 32-byte string when the
    // source has no text.
    static CoreString Clone(const CoreString& source);
    // Copies text in, reallocating to length + 2 bytes when it does not fit.
    static void Assign(CoreString* string, const char* text);
    // Appends one character in place, growing by 32 bytes when needed; false for a
    // missing string or when out of memory.
    static bool AppendChar(CoreString* string, char character);
    static void Free(CoreString* string);
};
