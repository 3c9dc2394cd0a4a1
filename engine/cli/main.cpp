#include <cstdio>

int main()
{
    std::fputs("maileng: not ready yet\n", stderr);
    return 1;
}
