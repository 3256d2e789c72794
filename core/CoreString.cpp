/*
 * Manages a NUL-terminated text in a heap buffer described by a plain record. Length and recorded
 * capacity decide when the buffer grows, and capacity must stay above length so that the NUL has
 * room. When a reallocation fails, the string keeps its old buffer and text.
 */
#include "core/CoreString.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr int32_t kDefaultCapacity = 32;
constexpr int32_t kAppendGrowth = 32;
} // namespace

CoreString CoreString::CreateWithCapacity(int32_t capacity)
{
    CoreString string;
    if (capacity <= 0)
        return string;
    // Zeroed memory already reads as the empty text.
    string.text = static_cast<char*>(std::calloc(size_t(capacity), 1));
    if (string.text != nullptr)
        string.capacity = capacity;
    return string;
}

CoreString CoreString::Create()
{
    return CreateWithCapacity(kDefaultCapacity);
}

CoreString CoreString::CreateStar()
{
    // One byte for the star and one for the NUL, which the zeroed buffer supplies.
    CoreString string = CreateWithCapacity(2);
    if (string.text != nullptr) {
        string.text[0] = '*';
        string.length = 1;
    }
    return string;
}

CoreString CoreString::Clone(const CoreString& source)
{
    // Length + 1 bytes are copied below, so a record without room for its NUL is not read.
    if (source.text == nullptr || source.capacity <= source.length)
        return Create();
    CoreString copy = CreateWithCapacity(source.capacity);
    if (copy.text == nullptr)
        return Create();
    std::memcpy(copy.text, source.text, size_t(source.length) + 1);
    copy.length = source.length;
    return copy;
}

void CoreString::Assign(CoreString* string, const char* text)
{
    if (string == nullptr || text == nullptr)
        return;
    const size_t n = std::strlen(text);
    if (n > size_t(INT32_MAX - 2))
        return;
    // The text and its NUL need n + 1 bytes.
    if (string->text == nullptr || size_t(string->capacity) < n + 1) {
        char* grown = static_cast<char*>(std::realloc(string->text, n + 2));
        if (grown == nullptr)
            return;
        string->text = grown;
        string->capacity = int32_t(n + 1);
    }
    // memmove lets text lie inside this string's own buffer, where it fits without reallocation.
    std::memmove(string->text, text, n + 1);
    string->length = int32_t(n);
}

bool CoreString::AppendChar(CoreString* string, char character)
{
    if (string == nullptr)
        return false;
    if (string->text == nullptr) {
        *string = Create();
        if (string->text == nullptr)
            return false;
    }
    // Grows one byte before it must: with capacity 32 this happens at length 30, though the
    // character and NUL would still fit.
    if (string->length + 2 >= string->capacity) {
        const int32_t grownCapacity = string->capacity + kAppendGrowth;
        char* grown = static_cast<char*>(std::realloc(string->text, size_t(grownCapacity)));
        if (grown == nullptr)
            return false;
        string->text = grown;
        string->capacity = grownCapacity;
    }
    string->text[string->length] = character;
    ++string->length;
    string->text[string->length] = '\0';
    return true;
}

void CoreString::Free(CoreString* string)
{
    if (string == nullptr)
        return;
    // The emptied record can be used again, since Assign and AppendChar allocate when text is
    // null.
    std::free(string->text);
    string->text = nullptr;
    string->length = 0;
    string->capacity = 0;
}
