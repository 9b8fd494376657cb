#include "export/RarRunner.h"

#include "archives/WipeSecret.h"

#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace strivela {

namespace {

// The master side of a fresh pseudo-terminal, closed when this goes.
class PtyMaster {
public:
    PtyMaster()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_fd >= 0 && (grantpt(m_fd) != 0 || unlockpt(m_fd) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~PtyMaster()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;
    int fd() const { return m_fd; }
    QByteArray slaveName() const
    {
        char name[128] = {};
        return m_fd >= 0 && ptsname_r(m_fd, name, sizeof name) == 0 ? QByteArray(name) : QByteArray();
    }

private:
    int m_fd = -1;
};

// In the child, between fork and exec, only async-signal-safe calls: a new session whose
// controlling terminal is the pseudo-terminal, which becomes stdin, stdout and stderr.
[[noreturn]] void execInTerminal(const char* slave, const char* program, char* const argv[])
{
    setsid();
    const int fd = ::open(slave, O_RDWR);
    if (fd < 0)
        _exit(127);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2)
        ::close(fd);
    execv(program, argv);
    _exit(127);
}

bool asksForPassword(const QByteArray& output, int answered)
{
    return output.toLower().count("password") > answered;
}

} // namespace

QString RarRunner::findProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("rar"));
}

QStringList RarRunner::arguments(const QString& archive, const QStringList& files, bool withPassword)
{
    QStringList args{ QStringLiteral("a"), QStringLiteral("-ep"), QStringLiteral("-ed") };
    if (withPassword)
        args << QStringLiteral("-hp");
    args << QStringLiteral("--") << archive << files;
    return args;
}

RarRunner::Outcome RarRunner::run(const QString& program, const QString& archive, const QStringList& files,
                                  const QString& password, const Cancelled& cancelled)
{
    Outcome outcome;
    PtyMaster master;
    const QByteArray slave = master.slaveName();
    if (slave.isEmpty())
        return outcome;

    // Everything the child needs is made before the fork.
    const QByteArray programBytes = QFile::encodeName(program);
    std::vector<QByteArray> held;
    held.push_back(programBytes);
    for (const QString& arg : arguments(archive, files, !password.isEmpty()))
        held.push_back(QFile::encodeName(arg));
    std::vector<char*> argv;
    for (QByteArray& arg : held)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        return outcome;
    if (child == 0)
        execInTerminal(slave.constData(), programBytes.constData(), argv.data());
    outcome.started = true;

    QByteArray answer = password.toUtf8() + '\n';
    QByteArray output;
    int answered = 0;
    for (;;) {
        pollfd watch{ master.fd(), POLLIN, 0 };
        const int ready = poll(&watch, 1, 100);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t got = ::read(master.fd(), buffer, sizeof buffer);
            // The child's side closed: it has ended (EIO on Linux).
            if (got <= 0)
                break;
            output.append(buffer, int(got));
            // Answered only once a prompt shows: the prompt flushes what was typed ahead.
            while (!password.isEmpty() && asksForPassword(output, answered)) {
                if (::write(master.fd(), answer.constData(), size_t(answer.size())) != answer.size())
                    break;
                ++answered;
            }
        } else if (ready < 0 && errno != EINTR) {
            break;
        }
        if (cancelled && cancelled()) {
            kill(child, SIGTERM);
            break;
        }
    }
    wipeSecret(answer);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What rar printed may hold the password echoed back: it is dropped, never shown.
    wipeSecret(output);
    return outcome;
}

} // namespace strivela
