#include "platform/SystemError.h"

#include <cstring>

std::string SystemErrorText(int error)
{
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer); // the GNU form: returns the text
}
