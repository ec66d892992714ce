// Index-ranged numeric vectors and matrices: usable ranges, freeing, and the
// fatal path of a failed allocation (message, log line, voran.bak, non-zero exit).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "platform/headless.h"
#include "base/numarray.h"
#include "formats/vrx.h"
#include "shell/program.h"

namespace {

TEST(NumArray, VectorsCoverTheirRange)
{
    double* d = alloc_dvec(1, 3);
    for (int i = 1; i <= 3; ++i)
        d[i] = i * 1.5;
    EXPECT_EQ(d[1] + d[2] + d[3], 9.0);
    free_dvec(d, 1, 3);

    int* v = alloc_ivec(-5, 5);
    for (int i = -5; i <= 5; ++i)
        v[i] = i;
    EXPECT_EQ(v[-5] + v[5], 0);
    free_ivec(v, -5, 5);

    float* f = alloc_fvec(100, 100);
    f[100] = 2.5f;
    EXPECT_EQ(f[100], 2.5f);
    free_fvec(f, 100, 100);

    int* w = alloc_ivec2(0, 9);
    w[0] = w[9] = 7;
    EXPECT_EQ(w[0] + w[9], 14);
    free_ivec2(w, 0, 9);

    free_dvec(nullptr, 1, 3);   // a null handle is ignored
    free_dmat(nullptr, 1, 2, 1, 3);
}

TEST(NumArray, MatricesHaveOneBlockPerRow)
{
    double** m = alloc_dmat(1, 2, 1, 3);
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            m[i][j] = 10 * i + j;
    EXPECT_EQ(m[2][3], 23.0);
    EXPECT_NE(&m[1][3] + 1, &m[2][1]);   // rows are separate blocks
    free_dmat(m, 1, 2, 1, 3);

    int** im = alloc_imat(0, 4, -2, 2);
    im[4][-2] = 42;
    im[0][2] = 1;
    EXPECT_EQ(im[4][-2] + im[0][2], 43);
    free_imat(im, 0, 4, -2, 2);

    float** fm = alloc_fmat(1, 1, 1, 1);
    fm[1][1] = 3.0f;
    EXPECT_EQ(fm[1][1], 3.0f);
    free_fmat(fm, 1, 1, 1, 1);
}

#if defined(__SANITIZE_ADDRESS__)
TEST(NumArrayDeathTest, ElementBelowTheRangeIsOutsideTheBlock)
{
    EXPECT_DEATH(
        {
            double* d = alloc_dvec(1, 3);
            volatile double* p = d;
            p[0] = 1.0;
        },
        "heap-buffer-overflow");
}
#endif

// What the failure path showed, for the death tests: the child prints the
// recorded message boxes on its way out.
void print_shown_boxes()
{
    for (const headless::Shown& s : headless::shown())
        std::fprintf(stderr, "BOX %s %s: %s\n", s.kind.c_str(), s.caption.c_str(), s.text.c_str());
}

// On Windows a death test runs the whole test again in a new process, so the
// folder the parent made is handed to that child in the environment: the
// child must write where the parent looks.
constexpr const char* DIR_VARIABLE = "VX_NUMARRAY_TEST_DIR";

void set_environment(const char* name, const std::string& value)
{
#ifdef _WIN32
    _putenv_s(name, value.c_str());   // an empty value removes the variable
#else
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
#endif
}

// A file's text with CR LF line ends (as the program writes them on Windows) made LF.
std::string lf_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str(), text;
    for (size_t k = 0; k < raw.size(); ++k)
        if (!(raw[k] == '\r' && k + 1 < raw.size() && raw[k + 1] == '\n'))
            text += raw[k];
    return text;
}

class NumArrayFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* inherited = std::getenv(DIR_VARIABLE);
        if (inherited != nullptr && inherited[0] != '\0') {
            dir_ = inherited;   // the death-test child of a parent that made it
        } else {
            dir_ = std::filesystem::temp_directory_path() /
                   ("vx_numarray_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
            std::filesystem::create_directories(dir_);
            set_environment(DIR_VARIABLE, dir_.string());
        }
        saved_workdir_ = workdir;
        saved_outfile_ = outfile;
        std::snprintf(workdir, sizeof workdir, "%s", dir_.string().c_str());
        empty_structure_tables();
        makeatom(1, 0, 0, 0, "");
    }
    void TearDown() override
    {
        std::snprintf(workdir, sizeof workdir, "%s", saved_workdir_.c_str());
        outfile = saved_outfile_;
        empty_structure_tables();
        set_environment(DIR_VARIABLE, "");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string file_text(const std::string& name) const { return lf_text(dir_ / name); }
    std::filesystem::path dir_;
    std::string saved_workdir_;
    FILE* saved_outfile_ = nullptr;
};

TEST_F(NumArrayFailure, ShowsTheMessageSavesTheStructureAndExitsNonZero)
{
    struct Case {
        const char* what;
        void (*alloc)();
        const char* box;
        const char* log;
    } cases[] = {
        {"fvec", [] { alloc_fvec(1, 0); },
         "Error allocation fmemory. Please contact Tarnwick Software. The program will now exit!",
         "error allocating float vector\n"},
        {"ivec", [] { alloc_ivec(5, 2); },
         "Error allocation imemory. Please contact Tarnwick Software. The program will now exit!",
         "error allocating  int vector\n"},
        {"ivec2", [] { alloc_ivec2(1, 0); },
         "Error allocation imemory. Please contact Tarnwick Software. The program will now exit!",
         "error allocating  int vector\n"},
        {"dvec", [] { alloc_dvec(1, 0); }, "Error allocation dmemory. Size 0\n", "error allocating double vector\n"},
        {"dvec too large", [] { alloc_dvec(1, 2147483647); }, "Error allocation dmemory. Size 2147483647\n",
         "error allocating double vector\n"},
        {"fmat row", [] { alloc_fmat(1, 2, 3, 2); },
         "Error allocation farray. Please contact Tarnwick Software. The program will now exit!",
         "error allocating float array\n"},
        {"dmat table", [] { alloc_dmat(2, 1, 1, 3); },
         "Error allocation darray. Please contact Tarnwick Software. The program will now exit!",
         "error allocating double array\n"},
        {"imat", [] { alloc_imat(1, 1, 1, 0); },
         "Error allocation iarray. Please contact Tarnwick Software. The program will now exit!",
         "error allocating array\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir_ / "voran.bak");
        std::filesystem::remove(dir_ / "voran.out");
        // The box text has no regex characters but '.', which matches itself too.
        std::string expected = std::string("BOX error Utility: ") + c.box;
        EXPECT_EXIT(
            {
                outfile = std::fopen((dir_ / "voran.out").string().c_str(), "w");
                headless::clear();
                install_fatal_backup();
                std::atexit(print_shown_boxes);
                c.alloc();
            },
            ::testing::ExitedWithCode(EXIT_FAILURE), expected);
        EXPECT_EQ(file_text("voran.out"), c.log);
        EXPECT_EQ(file_text("voran.bak").rfind("{VRX ", 0), 0u);
        EXPECT_NE(file_text("voran.bak").find("\nNA 1\n"), std::string::npos);
    }
}

} // namespace
