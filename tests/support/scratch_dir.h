// A scratch directory for the files one test writes and reads.
#pragma once

#include <filesystem>
#include <string>

namespace vxtest {

// A fresh, empty directory under the system's temporary directory for the
// life of the object, removed with everything in it afterwards (also when
// the test failed an assertion). The name carries the tag, the process id
// and a serial number: tests running in parallel processes, and several
// scratch directories of one test, never share a directory.
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag = "scratch");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // The path of a file in the directory.
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Writes the text (bytes as given) to a file in the directory; returns its path.
    std::string write(const std::string& name, const std::string& text) const;

private:
    std::filesystem::path path_;
};

// Makes a directory the current one for the life of the object; the one
// current before is restored afterwards.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path saved_;
};

} // namespace vxtest
