#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>
#include <vector>

// Stands at the other end of a FIFO while the code under test should leave
// the FIFO alone. Opening a FIFO waits for a partner, which this is, from a
// thread of its own: a reader the FIFO is opened for gets a line and the end
// of the file, a writer finds it reading (and may put up to a pipe's buffer
// in), so that code that opens the FIFO fails the test on what it did instead
// of hanging it. It reaches the FIFO through a descriptor that opens nothing,
// even once a rename has put another file in its place.
class FifoPartner
{
public:
    enum Side
    {
        Writer,
        Reader,
    };

    FifoPartner(const QString& fifo, Side side)
        : side_(side), at_(::open(QFile::encodeName(fifo).constData(), O_PATH | O_CLOEXEC))
    {
        if (at_ >= 0)
            thread_ = std::thread([this] { serve(); });
    }
    ~FifoPartner()
    {
        if (thread_.joinable()) {
            done_ = true;
            // Both ends, without waiting: the open() the thread is in, or
            // comes to, returns.
            const int both = ::open(reopened().constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            thread_.join();
            if (both >= 0)
                ::close(both);
        }
        for (const int fd : held_)
            ::close(fd);
        if (at_ >= 0)
            ::close(at_);
    }
    FifoPartner(const FifoPartner&) = delete;
    FifoPartner& operator=(const FifoPartner&) = delete;

    bool ready() const { return at_ >= 0; }

private:
    QByteArray reopened() const { return "/proc/self/fd/" + QByteArray::number(at_); }

    void serve()
    {
        // A reader gone before the line is written must not end the test.
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        const QByteArray fifo = reopened();
        while (!done_) {
            const int fd =
                ::open(fifo.constData(), (side_ == Writer ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (side_ == Reader) {
                // Kept open, so that the writer's bytes find a reader.
                held_.push_back(fd);
                continue;
            }
            if (!done_) {
                const char line[] = "KONYA 37,87 32,48\r\n";
                [[maybe_unused]] const ssize_t written = ::write(fd, line, sizeof line - 1);
            }
            ::close(fd);
        }
    }

    const Side side_;
    const int at_;
    std::atomic<bool> done_{false};
    std::vector<int> held_;
    std::thread thread_;
};
