// Entry of the operator's client. The shell, the login wizard and the main
// window arrive with the client subsystems; until then the program says so.
#include <cstdio>

int main()
{
#ifdef KARST_SECOND_BUILD
    std::puts("云杉标准版 (second build): the client windows are not built yet.");
#else
    std::puts("云杉标准版: the client windows are not built yet.");
#endif
    return 0;
}
