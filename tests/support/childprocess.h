#pragma once

#include "solar/sunfeed.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// For a test that runs a program as its own child (the test program started
// again with a child's arguments) on the simulated tracker: the word
// between the two, and the state log as the parent reads it. QtCore alone:
// the service's tests have no widget.

// The steady clock, which the parent and the child share.
inline std::chrono::nanoseconds steadyNow()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

// A line to the parent down standard output, with nothing but write(2), so
// that it goes out at once, whatever the child does next.
inline void tellParent(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, text.constData(), text.size());
}

// The program's command line inside the child's: the test program's name,
// then what follows the child's own first `skip` arguments. It must outlive
// the application object made with it.
class ProgramArguments
{
public:
    ProgramArguments(int argc, char* argv[], int skip) : argv_{argv[0]}
    {
        for (int i = 1 + skip; i < argc; ++i)
            argv_.push_back(argv[i]);
        argc_ = int(argv_.size());
        argv_.push_back(nullptr);
    }

    int& argc() { return argc_; }
    char** argv() { return argv_.data(); }

private:
    std::vector<char*> argv_;
    int argc_ = 0;
};

// One line of the simulated tracker's state log (--sim-log).
struct StateLogLine
{
    std::chrono::nanoseconds at{0}; // on the steady clock
    QDateTime clock;                // the program's; invalid where the line has none
    double angle = 0.0;
    bool forward = false;     // d0 on
    bool driving = false;     // d0 or d1 on
    bool backwardEnd = false; // s4: the home end switch closed
    bool powerCut = false;    // the watchdog has cut the motor's power (--sim-watchdog)
};

// The log's lines, its t counted from t0: the simulator's start time, which
// the child tells.
inline std::vector<StateLogLine> readStateLog(const QString& path, std::chrono::nanoseconds t0)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression form(QStringLiteral(
        R"(^t=(\S+) clock=(\S*) angle=(\S+) d0=(\d) d1=(\d) s3=\d s4=(\d)(?:.* power=(\d))?)"));
    std::vector<StateLogLine> lines;
    for (const QByteArray& text : file.readAll().split('\n')) {
        const QRegularExpressionMatch m = form.match(QString::fromLatin1(text));
        if (!m.hasMatch())
            continue;
        const std::chrono::duration<double> t(m.captured(1).toDouble());
        const bool forward = m.captured(4) == u'1';
        lines.push_back({t0 + std::chrono::duration_cast<std::chrono::nanoseconds>(t),
                         QDateTime::fromString(m.captured(2), Qt::ISODate),
                         m.captured(3).toDouble(), forward, forward || m.captured(5) == u'1',
                         m.captured(6) == u'1', m.captured(7) == u'0'});
    }
    return lines;
}

// Whether the log's last line has a drive line on, the panel past `angle`:
// a run under way.
inline bool drivingPast(const QString& path, std::chrono::nanoseconds t0, double angle)
{
    const std::vector<StateLogLine> log = readStateLog(path, t0);
    return !log.empty() && log.back().driving && log.back().angle > angle;
}

// A signal to the child while it runs; nothing once it has ended. An ended
// QProcess gives 0 for its id, and kill(0, ...) would reach the whole process
// group: this test program and the other tests that ctest runs beside it.
inline void signalChild(const QProcess& program, int signalNumber)
{
    const qint64 pid = program.processId();
    if (pid > 0)
        ::kill(pid_t(pid), signalNumber);
}

// Reads the child's lines on standard output, each trimmed and handed to
// `take`, until `done`, the limit or the child's end; whether `done`.
template <typename Done, typename Take>
bool listenToChild(QProcess& program, Done done, Take take, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end || program.state() == QProcess::NotRunning)
            return false;
        program.waitForReadyRead(5);
        while (program.canReadLine())
            take(program.readLine().trimmed());
    }
    return true;
}

// A child that still runs when its test ends, as after a failure half-way.
inline void killChild(QProcess& program)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
    }
}

// Automatic run's target at a moment of the program's clock, as its tick
// calculates it for the place. One thread at a time.
inline double automaticTargetAt(const SunPlace& place, const QDateTime& when)
{
    static SunFeed feed;
    feed.setPlace(place);
    feed.update(when);
    return double(feed.reading()->target);
}

// The child's every thread stopped at once by SIGSTOP for `length`, then
// SIGCONT: the moments just before each.
struct Freeze
{
    std::chrono::nanoseconds frozen{0};
    std::chrono::nanoseconds thawed{0};
};
inline Freeze freezeWhole(const QProcess& program, std::chrono::nanoseconds length)
{
    Freeze freeze;
    freeze.frozen = steadyNow();
    signalChild(program, SIGSTOP);
    std::this_thread::sleep_for(length);
    freeze.thawed = steadyNow();
    signalChild(program, SIGCONT);
    return freeze;
}

// The argument that makes a test program the child it starts.
inline constexpr const char* kChildArgument = "--child";

// A test program's main(): the child's part when started as one, the tests
// otherwise.
template <typename Test> int childOrTests(int argc, char* argv[], int (*childMain)(int, char**))
{
    if (argc >= 2 && std::strcmp(argv[1], kChildArgument) == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
