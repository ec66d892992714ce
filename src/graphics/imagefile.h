// Image and movie files written whole or not at all: the bytes go to a
// temporary beside the target, which takes the target's place only when
// everything was written and closed without error.
#pragma once

#include <cstdio>
#include <string>

class ImageFile {
public:
    explicit ImageFile(const std::string& path);
    ~ImageFile();   // removes the temporary unless commit succeeded
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;

    FILE* stream() const { return f_; }
    // Flushes, closes and moves the temporary over the target; false (the
    // target untouched, the temporary removed) on any error.
    bool commit();

private:
    std::string path_, temp_;
    FILE* f_ = nullptr;
    bool done_ = false;
};
