// The whole program as `zenitra` runs it (runProgram(), the engine on its own
// thread where the tree has one), with a hook that does what bench/compare-timers
// cannot do from outside: it types a place in, presses the operator's buttons
// and counts every tick of the engine's five timers. It is built for each tree
// compared from this one source (bench/programdriver/CMakeLists.txt), so it
// uses only what the old main and this tree both have.
//
//   zenitra-bench-driver [--bench-automatic] [--bench-daychart] -- ZENITRA_OPTIONS...
//   zenitra-bench-driver --bench-make-day FILE DATE BYTES
//
// --bench-automatic presses "Otomatik Çalıştır" half a second after the
// windows show, --bench-daychart presses "Grafik Göster" and then the graph
// window's "Gün Grafiği". Lines for the script begin with "bench: "; it asks
// for the tick counts by writing a line to stdin, answered by a thread of the
// driver's own that does nothing else, so that a busy windows' thread or
// engine's thread does not delay the answer. --bench-make-day writes a day
// file of journal rows of at least BYTES bytes for DATE and ends.

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/lastresort.h"
#include "app/program.h"
#include "journal/journalrow.h"
#include "toolkit/qttranslations.h"
#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"
#include "tracker/trackerengine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <string>
#include <thread>

namespace {

void say(const QString& text)
{
    std::fputs(("bench: " + text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

struct Counted
{
    const char* name;
    WindowTimer* TrackerEngine::*timer;
};
constexpr std::array kTimers{
    Counted{"guvenliktmr", &TrackerEngine::guvenliktmr},
    Counted{"ileritmr", &TrackerEngine::ileritmr},
    Counted{"geritmr", &TrackerEngine::geritmr},
    Counted{"resettmr", &TrackerEngine::resettmr},
    Counted{"otomatikcalistirtmr", &TrackerEngine::otomatikcalistirtmr},
};
std::array<std::atomic<long long>, kTimers.size()> ticks{};

// Runs work where the engine lives and waits for it: the timers are the
// engine's thread's objects.
void onEngineThread(TrackerEngine& engine, const std::function<void()>& work)
{
    if (engine.thread() == QThread::currentThread())
        work();
    else
        QMetaObject::invokeMethod(&engine, work, Qt::BlockingQueuedConnection);
}

void countTicks(TrackerEngine& engine)
{
    onEngineThread(engine, [&engine] {
        QString intervals;
        for (std::size_t i = 0; i < kTimers.size(); ++i) {
            WindowTimer* timer = engine.*kTimers[i].timer;
            QObject::connect(
                timer, &WindowTimer::tick, timer,
                [i] { ticks[i].fetch_add(1, std::memory_order_relaxed); }, Qt::DirectConnection);
            intervals += QStringLiteral(" %1=%2")
                             .arg(QString::fromLatin1(kTimers[i].name))
                             .arg(timer->interval().count());
        }
        say(QStringLiteral("intervals") + intervals);
    });
}

// One answer a line read: the steady clock in nanoseconds and each timer's
// ticks so far.
void answerSamples()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        QString text = QStringLiteral("ticks %1")
                           .arg(std::chrono::steady_clock::now().time_since_epoch().count());
        for (std::size_t i = 0; i < kTimers.size(); ++i)
            text += QStringLiteral(" %1=%2")
                        .arg(QString::fromLatin1(kTimers[i].name))
                        .arg(ticks[i].load(std::memory_order_relaxed));
        say(text);
    }
}

QAbstractButton* graphWindowButton(const char* name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* button = top->findChild<QAbstractButton*>(QString::fromLatin1(name)))
            return button;
    }
    return nullptr;
}

// A June afternoon's place: Ankara, zone +02 with daylight saving.
void typePlace(Tanaf& w)
{
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.saatdilimiedit->setCurrentIndex(w.saatdilimiedit->findText(QStringLiteral("+02")));
    w.gunisigiedit->setCurrentIndex(1);
}

// Sample rows through the day until the file holds `bytes`, after the rows
// that begin a day file.
int makeDay(const QString& path, const QDate day, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    QByteArray text = journalHeader();
    JournalRow start;
    start.realTime = QDateTime(day, QTime(0, 0)).toOffsetFromUtc(3 * 3600);
    start.programClock = QDateTime(day, QTime(0, 0));
    start.event = JournalEvent::ProgramStart;
    start.text = QStringLiteral("bench");
    text += formatJournalRow(start);
    JournalRow place = start;
    place.event = JournalEvent::Place;
    place.text = placeText(JournalPlace{QStringLiteral("Ankara"), 39.93, 32.86, 120, 60, {}});
    text += formatJournalRow(place);
    const auto sampleAt = [day](double at) {
        JournalRow row;
        row.programClock = QDateTime(day, QTime(0, 0)).addMSecs(qint64(at * 1000.0));
        row.realTime = row.programClock.toOffsetFromUtc(3 * 3600);
        row.event = JournalEvent::Sample;
        row.motorAngle = 24.0 + 132.0 * at / 86400.0;
        row.targetAngle = 180.0 * at / 86400.0;
        row.lines = QStringLiteral("00000");
        row.sunAltitude = 70.0 * std::sin(std::numbers::pi * at / 86400.0);
        row.sunAzimuth = 60.0 + 240.0 * at / 86400.0;
        return formatJournalRow(row);
    };
    // The rows spread evenly over the whole day.
    const double rows = double(bytes - text.size()) / double(sampleAt(43200.0).size()) + 1.0;
    const double step = 86399.0 / rows;
    for (qint64 i = 0; text.size() < bytes; ++i)
        text += sampleAt(std::min(double(i) * step, 86399.0));
    return file.write(text) == text.size() ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);

    bool automatic = false;
    bool dayChart = false;
    int first = 1;
    for (; first < argc; ++first) {
        const std::string argument = argv[first];
        if (argument == "--bench-automatic") {
            automatic = true;
        } else if (argument == "--bench-daychart") {
            dayChart = true;
        } else if (argument == "--bench-make-day" && first + 3 < argc) {
            return makeDay(QString::fromLocal8Bit(argv[first + 1]),
                           QDate::fromString(QString::fromLatin1(argv[first + 2]), Qt::ISODate),
                           std::stoll(argv[first + 3]));
        } else if (argument == "--") {
            ++first;
            break;
        } else {
            break;
        }
    }
    // The program sees its own options only, as zenitra would.
    std::vector<char*> programArguments{argv[0]};
    for (int i = first; i < argc; ++i)
        programArguments.push_back(argv[i]);
    int programArgc = int(programArguments.size());
    programArguments.push_back(nullptr);

    ZenitraApplication app(programArgc, programArguments.data());
    QApplication::setApplicationName(QString::fromUtf16(kApplicationTitle));
    QApplication::setWindowIcon(programIcon());
    installQtTranslations(app);
    const ParseResult parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (!parsed.options || parsed.options->help) {
        std::fputs(("zenitra-bench-driver: " + parsed.error + QLatin1Char('\n')).toUtf8(), stderr);
        return 2;
    }

    ProgramHooks hooks;
    hooks.started = [automatic, dayChart](Tanaf& w, SimulatedTracker*) {
        typePlace(w);
        countTicks(w.engine());
        say(QStringLiteral("pid %1").arg(getpid()));
        std::thread(answerSamples).detach();
        QTimer::singleShot(500, &w, [&w, automatic, dayChart] {
            if (automatic)
                w.otomatikcalistir->click();
            if (dayChart) {
                w.grafikbtn->click();
                QTimer::singleShot(500, &w, [] {
                    if (QAbstractButton* button = graphWindowButton("gungrafigi"))
                        button->click();
                    else
                        say(QStringLiteral("no day chart button"));
                });
            }
            say(QStringLiteral("started"));
        });
    };
    return runProgram(app, *parsed.options, hooks);
}
