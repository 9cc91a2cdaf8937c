#pragma once

#include <QByteArray>
#include <QList>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Other copies of the program at work at the same moment: count child
// processes, each running work(k) (k from 0) once all have started, and
// handing back the bytes it returns; the test does meanwhile, when given, at
// the same moment. Make them while the test holds no folder lock (the
// children would share it). A child that does not finish within timeoutMs is
// killed; its result is empty.
inline QList<QByteArray> runCopies(int count, const std::function<QByteArray(int)>& work,
                                   const std::function<void()>& meanwhile = {},
                                   int timeoutMs = 60000) {
    QList<QByteArray> results(count);
    int go[2];
    if (::pipe2(go, O_CLOEXEC) != 0)
        return results;
    QList<pid_t> children;
    QList<int> outputs;
    for (int k = 0; k < count; ++k) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            break;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(go[1]);
            ::close(out[0]);
            // All start together: the parent's end of the pipe closing.
            char c;
            [[maybe_unused]] const ssize_t n = ::read(go[0], &c, 1);
            const QByteArray bytes = work(k);
            qsizetype done = 0;
            while (done < bytes.size()) {
                const ssize_t w =
                    ::write(out[1], bytes.constData() + done, size_t(bytes.size() - done));
                if (w <= 0)
                    break;
                done += w;
            }
            ::_exit(0);
        }
        ::close(out[1]);
        children.append(child);
        outputs.append(out[0]);
    }
    ::close(go[0]);
    ::close(go[1]);
    if (meanwhile)
        meanwhile();
    for (qsizetype k = 0; k < outputs.size(); ++k) {
        char buffer[4096];
        for (;;) {
            pollfd p{outputs[k], POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) != 1) {
                ::kill(children[k], SIGKILL);
                results[k].clear();
                break;
            }
            const ssize_t n = ::read(outputs[k], buffer, sizeof buffer);
            if (n <= 0)
                break;
            results[k].append(buffer, n);
        }
        ::close(outputs[k]);
    }
    for (const pid_t child : std::as_const(children))
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    return results;
}
