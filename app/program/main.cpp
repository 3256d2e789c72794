#include <cstdio>

int main()
{
    std::puts("FSCV: the libraries are built; the application window is not yet there.");
    return 0;
}
