#pragma once

#include "platform/FolderLock.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Another copy of the program holding a folder's lock: a child of the test
// that takes it (FolderLock) and keeps it, touching it as a holder does,
// until released (the lock file is removed as it ends) or killed (it stays,
// naming a dead process). held() is false when the child did not get the
// lock (the test itself holds it: the child shares none of the test's holds).
class HeldElsewhere {
public:
    explicit HeldElsewhere(const QString& folder) : HeldElsewhere(QFile::encodeName(folder)) {}
    explicit HeldElsewhere(const QByteArray& folder) {
        int command[2], answer[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, command) != 0)
            return;
        if (::pipe2(answer, O_CLOEXEC) != 0) {
            ::close(command[0]);
            ::close(command[1]);
            return;
        }
        fChild = ::fork();
        if (fChild == 0) {
            ::close(command[1]);
            ::close(answer[0]);
            {
                const FolderLock lock(folder);
                const char c = lock.state() == FolderLock::Held ? 'y' : 'n';
                if (::write(answer[1], &c, 1) != 1)
                    ::_exit(1);
                // Told, or the test gone.
                char told;
                [[maybe_unused]] const ssize_t n = ::read(command[0], &told, 1);
            }
            ::_exit(0);
        }
        ::close(command[0]);
        ::close(answer[1]);
        fCommand = command[1];
        pollfd p{answer[0], POLLIN, 0};
        char c = 0;
        fHeld =
            fChild > 0 && ::poll(&p, 1, 10000) == 1 && ::read(answer[0], &c, 1) == 1 && c == 'y';
        ::close(answer[0]);
    }
    ~HeldElsewhere() { release(); }
    HeldElsewhere(const HeldElsewhere&) = delete;
    HeldElsewhere& operator=(const HeldElsewhere&) = delete;

    bool held() const { return fHeld; }
    // The holder lets go and ends.
    void release() {
        // A byte rather than the channel's end: another child may hold a copy.
        const char c = 'r';
        if (fChild > 0 && ::send(fCommand, &c, 1, MSG_NOSIGNAL) != 1)
            ::kill(fChild, SIGKILL);
        end();
    }
    // The holder dies holding it; reaped, so that nothing takes it for alive.
    void kill() {
        if (fChild > 0)
            ::kill(fChild, SIGKILL);
        end();
    }

private:
    void end() {
        if (fChild > 0)
            ::waitpid(fChild, nullptr, 0);
        fChild = -1;
        if (fCommand >= 0)
            ::close(fCommand);
        fCommand = -1;
    }

    pid_t fChild = -1;
    int fCommand = -1;
    bool fHeld = false;
};
