// A full disk for the length of a scope: files of this process cannot grow
// past a few bytes, so every write beyond them fails as on a full disk
// (natively only; the file-size limit is a POSIX one).
#pragma once

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>

namespace vxtest {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes = 16)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);   // the write fails with EFBIG instead
        rlimit lim = saved_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, old_handler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
};

} // namespace vxtest
#endif
