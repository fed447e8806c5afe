#include "Console.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

void printLine(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

namespace {
int g_pipe[2] = {-1, -1};

// Only a write is safe inside a signal handler; the session hears of it in its event loop.
void onSignal(int signal)
{
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[0], &byte, 1);
}
} // namespace

void openStandardStreams()
{
    // From the first write on (the session store is made before the port opens), a file
    // grown to the size limit fails its write and is said, rather than ending the program.
    ::signal(SIGXFSZ, SIG_IGN);
    // In order: open() takes the lowest free descriptor, the closed one.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd)
            ::close(null);
    }
}

void watchInterruptions(QObject *context, std::function<void(int)> onInterrupt)
{
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onInterrupt = std::move(onInterrupt)] {
        char byte = 0;
        if (::read(g_pipe[1], &byte, 1) == 1)
            onInterrupt(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // every signal counts: a second one ends a write
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) // a closed terminal or ssh: a write is finished too
        ::sigaction(signal, &action, nullptr);
}

void drawWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
