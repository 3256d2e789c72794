#pragma once
// VornValue: one argument or output of VornDevice::Send / SendAndWait, checked against
// the command's layout at run time instead of travelling through C varargs.
//   numeric field   a pointer to a value of exactly the field's size (T*, const T*);
//                   as output a non-const pointer, or nullptr to skip the field
//   string field    input: const char* (NUL-terminated) or const std::string*;
//                   output: std::string*, which receives the characters
// Thread safety: a plain value pointing at the caller's storage.

#include <cstddef>
#include <string>
#include <type_traits>

class VornValue
{
public:
    enum Kind
    {
        Skip,
        Number,
        Text
    };

    VornValue(std::nullptr_t) {}

    template <typename T,
              std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, char>, int> = 0>
    VornValue(T* value) : m_kind(Number),
                          m_input(value),
                          m_output(value),
                          m_size(sizeof(T))
    {}
    template <typename T,
              std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, char>, int> = 0>
    VornValue(const T* value) : m_kind(Number),
                                m_input(value),
                                m_size(sizeof(T))
    {}
    VornValue(const char* text) : m_kind(Text), m_text(text) {}
    VornValue(const std::string* text) : m_kind(Text), m_string(text) {}
    VornValue(std::string* text) : m_kind(Text), m_string(text), m_stringOutput(text) {}

    Kind GetKind() const { return m_kind; }
    // Number: the value's size; its source (null for nullptr) and destination (null
    // when read-only or skipped).
    size_t GetSize() const { return m_size; }
    const void* GetInput() const { return m_input; }
    void* GetOutput() const { return m_output; }
    // Text: the characters to send (null when there are none).
    const char* GetText() const { return m_string ? m_string->c_str() : m_text; }
    size_t GetTextLength() const
    {
        return m_string ? m_string->size() : (m_text ? std::char_traits<char>::length(m_text) : 0);
    }
    std::string* GetStringOutput() const { return m_stringOutput; }

private:
    Kind m_kind = Skip;
    const void* m_input = nullptr;
    void* m_output = nullptr;
    size_t m_size = 0;
    const char* m_text = nullptr;
    const std::string* m_string = nullptr;
    std::string* m_stringOutput = nullptr;
};
