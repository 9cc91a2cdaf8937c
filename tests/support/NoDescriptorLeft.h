#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// While it lives, the process may open no more descriptors: every new one
// fails with EMFILE, as for a program at its limit (an inotify instance too).
// holds() tells whether the limit could be lowered.
class NoDescriptorLeft {
public:
    NoDescriptorLeft() {
        if (::getrlimit(RLIMIT_NOFILE, &fSaved) != 0)
            return;
        // The lowest free number: every one below it is taken.
        const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (lowest < 0)
            return;
        ::close(lowest);
        rlimit none = fSaved;
        none.rlim_cur = rlim_t(lowest);
        fHolds = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
    }
    ~NoDescriptorLeft() {
        if (fHolds)
            ::setrlimit(RLIMIT_NOFILE, &fSaved);
    }
    NoDescriptorLeft(const NoDescriptorLeft&) = delete;
    NoDescriptorLeft& operator=(const NoDescriptorLeft&) = delete;

    bool holds() const { return fHolds; }

private:
    rlimit fSaved{};
    bool fHolds = false;
};
