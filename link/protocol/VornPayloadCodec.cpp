/*
 * Turns one CoreVariable into uppercase hex text and back. Encoding first asks VornEncodedSize for
 * the size, so a value that does not fit is refused before a character is written; numbers then
 * pass through a 64-bit pattern that ReadBits fills and PutByte prints from the top byte down.
 * Decoding runs the other way through GetByte and WriteBits, and hands the variable a value only
 * after the whole field has been converted. WireBytes is the one size table for both directions;
 * strings take their own branch with a length prefix.
 */
#include "link/protocol/VornPayloadCodec.h"

#include "core/CoreString.h"
#include "core/CoreVariable.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Bytes of a numeric type on the wire; -1 for strings and untyped variables.
int WireBytes(CoreTypeCode code)
{
    switch (code) {
    case CORE_TYPE_VOID:
    case CORE_TYPE_STRUCT:
        return 0;
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
    case CORE_TYPE_SINT8:
        return 1;
    case CORE_TYPE_UINT16:
    case CORE_TYPE_SINT16:
        return 2;
    case CORE_TYPE_UINT32:
    case CORE_TYPE_SINT32:
    case CORE_TYPE_FLOAT:
    case CORE_TYPE_POINTER:
        return 4;
    case CORE_TYPE_DOUBLE:
        return 8;
    default:
        return -1;
    }
}

// The numeric value as an unsigned bit pattern of its wire size.
uint64_t ReadBits(const void* data, CoreTypeCode code, uint32_t valueSize)
{
    switch (code) {
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
    case CORE_TYPE_SINT8: {
        uint8_t v;
        std::memcpy(&v, data, 1);
        return v;
    }
    case CORE_TYPE_UINT16:
    case CORE_TYPE_SINT16: {
        uint16_t v;
        std::memcpy(&v, data, 2);
        return v;
    }
    case CORE_TYPE_UINT32:
    case CORE_TYPE_SINT32:
    case CORE_TYPE_FLOAT: {
        uint32_t v;
        std::memcpy(&v, data, 4);
        return v;
    }
    case CORE_TYPE_POINTER: {
        // Starts at zero because a value narrower than a host pointer fills only part of it; the
        // cast then keeps the low 32 bits.
        uintptr_t v = 0;
        std::memcpy(&v, data, valueSize < sizeof v ? valueSize : sizeof v);
        return static_cast<uint32_t>(v);
    }
    case CORE_TYPE_DOUBLE: {
        uint64_t v;
        std::memcpy(&v, data, 8);
        return v;
    }
    default:
        return 0;
    }
}

// Stores a wire bit pattern into a value of the variable's type.
bool WriteBits(CoreVariable& variable, uint64_t bits)
{
    switch (variable.GetTypeCode()) {
    case CORE_TYPE_BOOL:
    case CORE_TYPE_UINT8:
    case CORE_TYPE_SINT8: {
        const uint8_t v = static_cast<uint8_t>(bits);
        return variable.SetData(&v);
    }
    case CORE_TYPE_UINT16:
    case CORE_TYPE_SINT16: {
        const uint16_t v = static_cast<uint16_t>(bits);
        return variable.SetData(&v);
    }
    case CORE_TYPE_UINT32:
    case CORE_TYPE_SINT32:
    case CORE_TYPE_FLOAT: {
        const uint32_t v = static_cast<uint32_t>(bits);
        return variable.SetData(&v);
    }
    case CORE_TYPE_POINTER: {
        // On a 64-bit host the four wire bytes are zero-extended, so the upper half of an address
        // does not survive a round trip.
        const uintptr_t v = static_cast<uintptr_t>(bits);
        return variable.SetData(&v);
    }
    case CORE_TYPE_DOUBLE:
        return variable.SetData(&bits);
    default:
        return true;
    }
}

void PutByte(char* out, unsigned byte)
{
    out[0] = kHexDigits[(byte >> 4) & 0xF];
    out[1] = kHexDigits[byte & 0xF];
}

bool GetByte(const char* in, unsigned& byte)
{
    const int high = VornHexDigitValue(in[0]);
    const int low = VornHexDigitValue(in[1]);
    // `byte` is left untouched when either digit is bad.
    if (high < 0 || low < 0)
        return false;
    byte = static_cast<unsigned>(high * 16 + low);
    return true;
}

const CoreString* StringValue(const CoreVariable& variable)
{
    return static_cast<const CoreString*>(variable.GetData());
}

} // namespace

int VornHexDigitValue(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int VornEncodedSize(const CoreVariable& variable)
{
    if (!variable.HasRecord())
        return -1;
    const CoreTypeCode code = variable.GetTypeCode();
    if (code == CORE_TYPE_STRING) {
        const CoreString* text = StringValue(variable);
        // A missing text counts as empty and goes out as "00".
        const int32_t n = text && text->text ? text->length : 0;
        // The length has to fit one byte: "AB" takes 2 + 2 * 2 = 6 characters, a text of 256 is
        // refused.
        return n > 255 ? -1 : 2 + 2 * n;
    }
    const int bytes = WireBytes(code);
    return bytes < 0 ? -1 : 2 * bytes;
}

int EncodeVornField(const CoreVariable& variable, char* out, size_t room)
{
    const int size = VornEncodedSize(variable);
    if (size < 0 || static_cast<size_t>(size) > room)
        return -1;
    const CoreTypeCode code = variable.GetTypeCode();
    if (code == CORE_TYPE_STRING) {
        const CoreString* text = StringValue(variable);
        const int32_t n = text && text->text ? text->length : 0;
        // The text "AB" becomes "024142".
        PutByte(out, static_cast<unsigned>(n));
        for (int32_t i = 0; i < n; ++i)
            PutByte(out + 2 + 2 * i, static_cast<unsigned char>(text->text[i]));
        return size;
    }
    const int bytes = size / 2;
    if (bytes == 0)
        return 0;
    const void* data = variable.GetData();
    // A variable without data is sent as zeros of its full width.
    const uint64_t bits = data ? ReadBits(data, code, variable.GetSize()) : 0;
    // A uint16 of 0x12AB shifts by 8 for "12", then by 0 for "AB"; no NUL is added after the
    // digits.
    for (int i = 0; i < bytes; ++i)
        PutByte(out + 2 * i, static_cast<unsigned>((bits >> (8 * (bytes - 1 - i))) & 0xFF));
    return size;
}

int DecodeVornField(CoreVariable& variable, const char* in, size_t available)
{
    if (!variable.HasRecord())
        return kVornDecodeNotHex;
    const CoreTypeCode code = variable.GetTypeCode();
    if (code == CORE_TYPE_STRING) {
        unsigned n = 0;
        if (available < 2)
            return kVornDecodeShort;
        if (!GetByte(in, n))
            return kVornDecodeNotHex;
        // The whole field must be there before its characters are converted: after a length of
        // "02" it takes 6 in all.
        if (available < 2 + 2 * static_cast<size_t>(n))
            return kVornDecodeShort;
        std::string text;
        text.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            unsigned c = 0;
            if (!GetByte(in + 2 + 2 * i, c))
                return kVornDecodeNotHex;
            text.push_back(static_cast<char>(c));
        }
        // `value` is a temporary for SetData and is freed whether or not the store succeeded.
        CoreString value = CoreString::Create();
        CoreString::Assign(&value, text.c_str());
        // A NUL inside the received text would end it early: refuse rather than truncate.
        const bool stored = value.text && static_cast<size_t>(value.length) == text.size()
                         && variable.SetData(&value);
        CoreString::Free(&value);
        return stored ? static_cast<int>(2 + 2 * n) : kVornDecodeNotHex;
    }
    const int bytes = WireBytes(code);
    // Must come before the cast below, where a negative size would turn huge.
    if (bytes < 0)
        return kVornDecodeNotHex;
    if (available < static_cast<size_t>(2 * bytes))
        return kVornDecodeShort;
    // Bytes shift in from the right: "12AB" gives 0x12, then 0x12AB. A bad digit leaves the loop
    // before the variable is touched.
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) {
        unsigned byte = 0;
        if (!GetByte(in + 2 * i, byte))
            return kVornDecodeNotHex;
        bits = (bits << 8) | byte;
    }
    // Types without wire bytes skip the store and succeed with 0 characters used.
    if (bytes > 0 && !WriteBits(variable, bits))
        return kVornDecodeNotHex;
    return 2 * bytes;
}
