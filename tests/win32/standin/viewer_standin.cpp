// Stands in for the web browser in the GUI test of About > Help: records
// the arguments it was given (viewer.log in the folder it runs in) and ends.
#include <cstdio>

int main(int argc, char** argv)
{
    FILE* log = std::fopen("viewer.log", "w");
    if (log == nullptr)
        return 3;
    std::fprintf(log, "argc=%d\n", argc);
    for (int k = 1; k < argc; ++k)
        std::fprintf(log, "arg%d=%s\n", k, argv[k]);
    std::fclose(log);
    return 0;
}
