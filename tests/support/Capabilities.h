#pragma once

#include <initializer_list>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Takes capabilities out of the calling thread's effective set for as long as
// it lives, and puts them back: root then runs as an ordinary user would for
// those rules (CAP_LEASE: leases on other users' files; CAP_FOWNER: the sticky
// bit). holds() tells whether they were taken out; tests skip where not.
class WithoutCapabilities {
public:
    explicit WithoutCapabilities(std::initializer_list<int> capabilities) {
        fGot = get(fSaved);
        if (!fGot)
            return;
        __user_cap_data_struct data[2] = {fSaved[0], fSaved[1]};
        for (int c : capabilities)
            data[c / 32].effective &= ~(1u << (c % 32));
        fHolds = set(data);
        __user_cap_data_struct now[2];
        for (int c : capabilities)
            fHolds = fHolds && get(now) && !((now[c / 32].effective >> (c % 32)) & 1);
    }
    ~WithoutCapabilities() {
        if (fGot)
            set(fSaved);
    }
    WithoutCapabilities(const WithoutCapabilities&) = delete;
    WithoutCapabilities& operator=(const WithoutCapabilities&) = delete;

    bool holds() const { return fHolds; }

private:
    static bool get(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool set(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }

    __user_cap_data_struct fSaved[2] = {};
    bool fGot = false;
    bool fHolds = false;
};
