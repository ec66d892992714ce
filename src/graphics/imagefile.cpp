// Whole-or-nothing writing of pictures and movies.
#include "graphics/imagefile.h"

#include <filesystem>
#include <system_error>

// Bytes go through stream() into path.part; commit renames that over the target, and the
// destructor deletes it unless commit succeeded.
ImageFile::ImageFile(const std::string& path) : path_(path), temp_(path + ".part")
{
    f_ = std::fopen(temp_.c_str(), "wb");
}

ImageFile::~ImageFile()
{
    if (f_ != nullptr)
        std::fclose(f_);
    if (!done_)
        std::remove(temp_.c_str());
}

bool ImageFile::commit()
{
    if (f_ == nullptr)
        return false;
    bool ok = std::fflush(f_) == 0 && std::ferror(f_) == 0;
    // fclose comes first in the expression, so the file is closed even after a failed flush.
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    if (!ok)
        return false;
    std::error_code ec;
    std::filesystem::rename(std::filesystem::u8path(temp_), std::filesystem::u8path(path_), ec);
    if (ec)
        return false;
    done_ = true;
    return true;
}
