#pragma once
// Texts of the operating system's error numbers.
// Thread safety: safe from any thread.

#include <string>

// The system's message text for an errno value ("No such file or directory").
std::string SystemErrorText(int error);
