// Baud rates without a B-constant (14400, 28800 ...) through the kernel's termios2.
// Kept apart because <asm/termbits.h> cannot share a file with <termios.h>.

#include <asm/ioctls.h>
#include <asm/termbits.h>

#include <cerrno>
#include <cstdint>

extern "C" int ioctl(int fd, unsigned long request, ...);

bool SerialPortSetCustomBaud(int fd, uint32_t baud, int& error)
{
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0) {
        error = errno;
        return false;
    }
    // The old rate bits must go first, because BOTHER is one value of the CBAUD field: in the
    // generic Linux encoding, B38400 (0x000f) combined with BOTHER (0x1000) would read as B4000000
    // (0x100f).
    attributes.c_cflag &= ~CBAUD;
    attributes.c_cflag |= BOTHER;
    // The input rate has its own copy of the field, shifted by IBSHIFT, and needs the same
    // treatment for c_ispeed to count.
    attributes.c_cflag &= ~(CBAUD << IBSHIFT);
    attributes.c_cflag |= BOTHER << IBSHIFT;
    attributes.c_ispeed = baud;
    attributes.c_ospeed = baud;
    if (ioctl(fd, TCSETS2, &attributes) != 0) {
        error = errno;
        return false;
    }
    return true;
}

bool SerialPortGetCustomBaud(int fd, uint32_t& baud, int& error)
{
    termios2 attributes{};
    if (ioctl(fd, TCGETS2, &attributes) != 0) {
        error = errno;
        return false;
    }
    baud = attributes.c_ospeed;
    return true;
}
