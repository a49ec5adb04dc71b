// Stands in for the client while its window libraries are not configured
// (a build without Qt): the program says so and ends.
#include <cstdio>

int main()
{
    std::puts("云杉标准版: the client windows are not part of this build.");
    return 0;
}
