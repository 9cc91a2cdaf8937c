#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// A process of another user (uid and gid 65534), acting in one folder as a
// sender running under its own account would: a child of the test, which runs
// its steps one at a time, each when next() asks. The child ends with the
// object (its descriptors close). started() is false where the test cannot
// become another user (not root): the test skips.
class OtherUser {
public:
    static constexpr uid_t kUid = 65534;
    // A step gets a descriptor of the folder (opened before the child left
    // root, so the folders above need not let that user through) and tells
    // whether it did what it should. It runs in the child: plain system calls
    // only.
    using Step = std::function<bool(int folder)>;

    OtherUser(const QString& folder, QList<Step> steps) {
        int command[2], answer[2];
        if (::geteuid() != 0 || ::pipe2(command, O_CLOEXEC) != 0)
            return;
        if (::pipe2(answer, O_CLOEXEC) != 0) {
            ::close(command[0]);
            ::close(command[1]);
            return;
        }
        const QByteArray path = QFile::encodeName(folder);
        fChild = ::fork();
        if (fChild == 0) {
            ::close(command[1]);
            ::close(answer[0]);
            const int dir = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool other = dir >= 0 && ::setgroups(0, nullptr) == 0 &&
                               ::setresgid(kUid, kUid, kUid) == 0 &&
                               ::setresuid(kUid, kUid, kUid) == 0;
            char c = other ? 'y' : 'n';
            if (::write(answer[1], &c, 1) != 1 || !other)
                ::_exit(1);
            for (const Step& step : steps) {
                if (::read(command[0], &c, 1) != 1)
                    ::_exit(0);
                c = step(dir) ? 'y' : 'n';
                if (::write(answer[1], &c, 1) != 1)
                    ::_exit(1);
            }
            while (::read(command[0], &c, 1) == 1) {
            }
            ::_exit(0);
        }
        ::close(command[0]);
        ::close(answer[1]);
        fCommand = command[1];
        fAnswer = answer[0];
        fStarted = fChild > 0 && answered();
    }

    ~OtherUser() { end(); }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool started() const { return fStarted; }
    // Runs the next step in the child; true once it did what it should.
    bool next() {
        const char c = 'n';
        return fStarted && ::write(fCommand, &c, 1) == 1 && answered();
    }
    // Ends the child: whatever it holds open is closed.
    void end() {
        if (fCommand >= 0)
            ::close(fCommand);
        if (fAnswer >= 0)
            ::close(fAnswer);
        fCommand = fAnswer = -1;
        if (fChild <= 0)
            return;
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(fChild, nullptr, WNOHANG) == fChild) {
                fChild = -1;
                return;
            }
            ::usleep(10000);
        }
        ::kill(fChild, SIGKILL);
        ::waitpid(fChild, nullptr, 0);
        fChild = -1;
    }

private:
    // The child's answer, waited for at most ten seconds: no test hangs.
    bool answered() {
        pollfd p{fAnswer, POLLIN, 0};
        char c = 0;
        return ::poll(&p, 1, 10000) == 1 && ::read(fAnswer, &c, 1) == 1 && c == 'y';
    }

    pid_t fChild = -1;
    int fCommand = -1;
    int fAnswer = -1;
    bool fStarted = false;
};
