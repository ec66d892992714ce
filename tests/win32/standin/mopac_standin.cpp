// Stands in for MOPAC in the GUI tests of Compute > Mopac: records the
// arguments it was given and the folder it runs in (standin.log), checks
// that its one argument names an input file there, and writes the archive
// file MOPAC would leave (the input's name with .arc). Exit code 0 when the
// input was found, 3 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);
    FILE* log = std::fopen("standin.log", "w");
    if (log != nullptr) {
        std::fprintf(log, "argc=%d\ncwd=%s\n", argc, cwd);
        for (int k = 1; k < argc; ++k)
            std::fprintf(log, "arg%d=%s\n", k, argv[k]);
        std::fclose(log);
    }
    if (argc != 2)
        return 3;
    FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr)
        return 3;
    std::fclose(in);
    std::string arc = argv[1];
    const size_t dot = arc.rfind('.');
    if (dot != std::string::npos)
        arc.resize(dot);
    arc += ".arc";
    FILE* out = std::fopen(arc.c_str(), "w");
    if (out == nullptr)
        return 3;
    std::fputs(" FINAL GEOMETRY OBTAINED\n", out);
    std::fclose(out);
    return 0;
}
