#pragma once
// The ASCII-hex payload codec of the Vorn family: one typed value <-> hex characters.
//
// Numbers go most significant byte first, each byte as two uppercase hex digits; signed
// integers in two's complement, float and double as their IEEE 754 bit patterns:
//   "void", structures             nothing
//   "bool", "uint8", "sint8"        2 characters
//   "uint16", "sint16"              4
//   "uint32", "sint32", "float"     8
//   "void *"                        8 (the low 32 bits: the wire keeps 4-byte pointers)
//   "double"                        16
//   "string"                        the length n (0..255) as 2 digits, then 2 per character
// Decoding accepts uppercase digits only and stops at the end of the received payload.

#include <cstddef>

class CoreVariable;

// The value of an uppercase hex digit "0"-"9", "A"-"F"; -1 for any other character.
int VornHexDigitValue(int c);

// Characters the value takes on the wire; -1 for a variable that cannot be encoded
// (no type, or a string longer than 255 characters).
int VornEncodedSize(const CoreVariable& variable);

// Writes the value at `out`; returns the characters written, or -1 when the variable
// cannot be encoded or `room` is too small (nothing is written then).
int EncodeVornField(const CoreVariable& variable, char* out, size_t room);

// Reads one value from `in`, at most `available` characters; returns the characters
// used, kVornDecodeShort when they run out, or kVornDecodeNotHex when one is not an
// uppercase hex digit (or the variable has no type); the value is then unchanged.
constexpr int kVornDecodeShort = -1;
constexpr int kVornDecodeNotHex = -2;
int DecodeVornField(CoreVariable& variable, const char* in, size_t available);
