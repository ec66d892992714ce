/*
 * Ties directories and the process's current folder to object lifetimes: constructors make the
 * change, destructors undo it and ignore file system errors, so that cleanup cannot throw.
 */
#include "support/scratch_dir.h"

#include <fstream>
#include <system_error>
#include <unistd.h>

namespace vxtest {

ScratchDir::ScratchDir(const std::string& tag)
{
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("vx_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);   // left over by a killed run of a process with the same id
    // Without an error code this call throws, so a test does not go on without its directory.
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& text) const
{
    const std::string p = file(name);
    // The temporary stream closes at the end of the statement, so the file is complete when its
    // path is returned.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path())
{
    std::filesystem::current_path(dir);
}

CurrentDirectory::~CurrentDirectory()
{
    std::error_code ec;
    std::filesystem::current_path(saved_, ec);
}

} // namespace vxtest
