// A whole day of automatic run: the program's own windows and timers on the
// simulated tracker, started as its command line would start it, driven
// through its widgets as the operator would, and judged afterwards from the
// tracker's state log against the sun computed for each logged moment.

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/journalrecorder.h"
#include "app/portchoice.h"
#include "app/simulationcontrol.h"
#include "app/startup.h"
#include "journal/journalfile.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "port/driveguard.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "solar/guneskonumu.h"
#include "support/scripted.h"
#include "support/simulatedday.h"
#include "toolkit/numbers.h"
#include "toolkit/scaledclock.h"
#include "toolkit/statuspanels.h"
#include "tracker/stopreports.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

const QString kWatchReport = motorWatchStopText();

} // namespace

class TestSimulatedDay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void panelKeepsToTheTarget();
    void driveLinesAreNeverBothOn();
    void motorAngleCountsEveryReedChange();
    void panelReturnsHomeAfterSunset();
    void dayRunsWithoutAnError();
    void motorWatchNeverTripped();
    void driveGuardNeverTripped();
    void watchdogNeverTripped();
    void journalTellsTheDay();

private:
    QList<StateLine> log_;
    DayEvents events_;
    std::optional<QString> labelAtForwardEnd_;
    QString labelAtHome_;
    int bothOnCount_ = -1;
    QStringList messages_;
    QString tickReports_;
    std::optional<std::chrono::nanoseconds> motorWatch_;
    std::optional<std::chrono::nanoseconds> guardTime_;
    int guardTrips_ = -1;
    std::optional<int> watchdogTrips_;
    QString firstCut_; // the state log's lines around the watchdog's first cut
    QString automaticRunCaption_;
    QList<JournalRow> journal_;
    QStringList journalFiles_;
    QList<qsizetype> fileStarts_; // where in journal_ each file's rows begin
};

// The day itself: everything the checks below judge is gathered here.
void TestSimulatedDay::initTestCase()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The program looks for its places file in its working folder; this one
    // has none, so the place fields start empty.
    const QString previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    const auto backHome = qScopeGuard([&previousFolder] { QDir::setCurrent(previousFolder); });
    const QString logPath = folder.filePath(QStringLiteral("state.log"));

    const ParseResult parsed = parseCommandLine(
        {QStringLiteral("--sim-clock"), kDayStart, QStringLiteral("--sim-clock-rate"),
         QString::number(kClockRate), QStringLiteral("--sim-speed"), QString::number(kMotorSpeed),
         QStringLiteral("--sim-log"), logPath, QStringLiteral("--motor-watch"), kMotorWatchSeconds,
         QStringLiteral("--heartbeat"), QStringLiteral("d2"), QStringLiteral("--sim-watchdog"),
         QStringLiteral("0.05")});
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    const ProgramOptions& options = *parsed.options;

    // As the program starts: its clock, the port it chose behind the drive
    // guard, the five windows.
    const std::unique_ptr<Clock> clock = makeProgramClock(options.simClock, options.simClockRate);
    PortChoice port(options, *clock);
    SimulatedTracker* tracker = port.simulator();
    QVERIFY(tracker != nullptr);
    DriveGuard guard(port.backend(), driveGuardTimeOf(options));
    guardTime_ = guard.guardTime();
    ScriptedDialogs dialogs;
    Services services{dialogs, *clock, guard, runOptionsOf(options)};
    services.guard = &guard;
    motorWatch_ = services.run.motorWatch;
    ProgramWindows windows(services);
    Tanaf& main = windows.main();
    addSimulationControl(main, *tracker);
    // The journal as --journal keeps it.
    const QString journalFolder = folder.filePath(QStringLiteral("journal"));
    JournalWriter journalWriter(std::make_unique<JournalFile>(
        journalFolder, [] { return QDate::currentDate(); }, std::nullopt));
    JournalRecorder recorder(journalWriter, main, *clock);
    recorder.programStarted(QStringLiteral("the simulated day"));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Whatever start-up said about the missing places file is not the day's.
    dialogs.messages.clear();

    QVERIFY(main.enlemedit->text().isEmpty());
    QVERIFY(main.boylamedit->text().isEmpty());
    QTest::keyClicks(main.enlemedit, typed(kLatitude));
    QTest::keyClicks(main.boylamedit, typed(kLongitude));
    QCOMPARE(main.enlemedit->text(), typed(kLatitude));
    QCOMPARE(main.boylamedit->text(), typed(kLongitude));
    QCOMPARE(main.saatdilimiedit->currentText(), kZone);
    QCOMPARE(main.gunisigiedit->currentText(), kDaylightSaving);

    // The program's own event loop runs the day, as exec() runs it: QTest's
    // waits sleep between their turns and would starve the 1 ms and 5 ms
    // timers. A timer of the test's own watches the simulator: it takes the
    // motor angle when the forward end switch closes, before anything else
    // can change it (the label holds it until the reset arrives home), and
    // ends the day once the panel is home again with the drive off. The day
    // also ends if the motor watch stops every run: nothing would move again.
    QEventLoop day;
    const auto homeAfterTheDay = [this, tracker] {
        return labelAtForwardEnd_ && tracker->backwardEnd() && !tracker->backwardDrive() &&
               !tracker->forwardDrive();
    };
    std::optional<QString> watchTrippedAt; // the state log's line when it did
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1ms);
    connect(&watch, &QTimer::timeout, &day, [&] {
        if (!labelAtForwardEnd_ && tracker->forwardEnd())
            labelAtForwardEnd_ = main.motoracilbl->text();
        // The watchdog's cuts as the day ends, while the heartbeat still
        // beats: after it, nothing beats, and the watchdog would cut at last.
        if (main.Durum->panelText(1) == kWatchReport) {
            watchTrippedAt = lastLineOf(logPath);
            watchdogTrips_ = tracker->watchdogTrips();
            day.quit();
        }
        if (homeAfterTheDay()) {
            watchdogTrips_ = tracker->watchdogTrips();
            day.quit();
        }
    });
    QTimer::singleShot(kDayDeadline, &day, &QEventLoop::quit);
    watch.start();

    QTest::mouseClick(main.otomatikcalistir, Qt::LeftButton);
    QCOMPARE(main.otomatikcalistir->text(), QStringLiteral("Durdur"));
    day.exec();
    watch.stop();
    QVERIFY2(!watchTrippedAt, qPrintable(QStringLiteral("the motor watch stopped the day; last: ") +
                                         watchTrippedAt.value_or(QString())));
    QVERIFY2(homeAfterTheDay(), qPrintable(QStringLiteral("the day did not end at home; last: ") +
                                           lastLineOf(logPath)));

    labelAtHome_ = main.motoracilbl->text();
    automaticRunCaption_ = main.otomatikcalistir->text();
    bothOnCount_ = tracker->bothOnCount();
    guardTrips_ = guard.trips();
    {
        QFile file(logPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QStringList all = QString::fromLatin1(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < all.size() && firstCut_.isEmpty(); ++i) {
                if (i > 0 && all[i].contains(QStringLiteral("power=0")) &&
                    all[i - 1].contains(QStringLiteral("power=1")))
                    firstCut_ = all.mid(std::max<qsizetype>(0, i - 2), 4).join(u'\n');
            }
        }
    }
    messages_ = dialogs.messages;
    tickReports_ = main.Durum->panelText(1);

    recorder.programEnded(programEndText(0));
    recorder.waitUntilWritten();
    // The day may end after midnight of the program clock: its last rows are the next day's.
    journalFiles_ = QDir(journalFolder).entryList(QDir::Files, QDir::Name);
    for (const QString& name : std::as_const(journalFiles_)) {
        const JournalDay file = readJournalDay(QDir(journalFolder).filePath(name));
        QVERIFY2(file.found && file.error.isEmpty(), qPrintable(file.error));
        QCOMPARE(file.skipped, 0); // every line a row
        fileStarts_.append(journal_.size());
        journal_ += file.rows;
    }

    QStringList unreadable;
    log_ = readDayLog(logPath, unreadable);
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
    QVERIFY(!log_.isEmpty());
    events_ = eventsOf(log_);
}

void TestSimulatedDay::panelKeepsToTheTarget()
{
    QVERIFY2(events_.trackingFrom >= 0, "the target never passed home plus the tolerance");
    QVERIFY2(events_.forwardEnd > events_.trackingFrom,
             "the forward end switch did not close after the tracking began");

    // Before that the target is too close to home to move for.
    const QString early = firstFault(log_, 0, events_.trackingFrom, [](const StateLine& line) {
        return line.angle > kHomeAngle + kStepAngle ? QStringLiteral("left home early") : QString();
    });
    QVERIFY2(early.isEmpty(), qPrintable(early));

    long double worstBehind = 0;
    long double worstAhead = 0;
    const QString fault =
        firstFault(log_, events_.trackingFrom, events_.forwardEnd, [&](const StateLine& line) {
            const long double target = sunAt(line.clock).hedefaci;
            worstBehind = std::max(worstBehind, target - line.angle);
            worstAhead = std::max(worstAhead, line.angle - target);
            if (target - line.angle > kTolerance + kLagAllowance)
                return QStringLiteral("fell behind");
            if (line.angle - target > kStepAngle)
                return QStringLiteral("ran ahead");
            return QString();
        });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    qInfo("tracked over %lld log lines; at most %.4f behind and %.4f ahead of the target",
          static_cast<long long>(events_.forwardEnd - events_.trackingFrom), double(worstBehind),
          double(worstAhead));
}

void TestSimulatedDay::driveLinesAreNeverBothOn()
{
    const QString fault = firstFault(log_, 0, log_.size(), [](const StateLine& line) {
        return line.d0 && line.d1 ? QStringLiteral("both drive lines on") : QString();
    });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(bothOnCount_, 0);
}

void TestSimulatedDay::motorAngleCountsEveryReedChange()
{
    QVERIFY2(labelAtForwardEnd_, "the forward end switch never closed");
    QVERIFY(events_.reedChanges > 0);
    // The change just before the end switch may fall to the end-switch stop;
    // every other one is counted.
    const int n = events_.reedChanges;
    const QStringList expected{zenitra::formatFixed3(kHomeAngle + n * kHalfStepCounted),
                               zenitra::formatFixed3(kHomeAngle + (n - 1) * kHalfStepCounted)};
    QVERIFY2(expected.contains(*labelAtForwardEnd_),
             qPrintable(QStringLiteral("%1 reed changes logged, so %2; the label showed %3")
                            .arg(n)
                            .arg(expected.join(QStringLiteral(" or ")), *labelAtForwardEnd_)));
}

void TestSimulatedDay::panelReturnsHomeAfterSunset()
{
    QVERIFY2(events_.returnFrom > events_.forwardEnd,
             "the panel went backward before reaching the forward end");
    const StateLine& start = log_[events_.returnFrom];
    const QTime sunset = shownSunset(start.clock.date());
    const QTime leftAt = start.clock.time();
    QVERIFY2(leftAt > sunset, qPrintable(QStringLiteral("left for home before the sunset of ") +
                                         sunset.toString() + QStringLiteral(": ") + start.text));
    QVERIFY2(leftAt <= sunset.addSecs(kReturnWithinSeconds),
             qPrintable(QStringLiteral("left for home long after the sunset of ") +
                        sunset.toString() + QStringLiteral(": ") + start.text));

    QVERIFY2(events_.homeAgain > events_.returnFrom, "the backward end switch never closed");
    // On the way home nothing drives forward against the return.
    const QString fault =
        firstFault(log_, events_.returnFrom, events_.homeAgain + 1, [](const StateLine& line) {
            return line.d0 ? QStringLiteral("forward drive on") : QString();
        });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(!log_.last().d0 && !log_.last().d1, qPrintable(log_.last().text));
    QCOMPARE(labelAtHome_, zenitra::formatFixed3(kHomeAngle));
}

void TestSimulatedDay::dayRunsWithoutAnError()
{
    QCOMPARE(messages_, QStringList());
    // Nothing reported: the night return halted automatic run, and the panel says so.
    QCOMPARE(tickReports_, restingText(AutomaticRunState::Halted));
}

// The guard at its default time watched the whole day: a normal day's
// handlers never keep the windows' thread from answering that long.
void TestSimulatedDay::driveGuardNeverTripped()
{
    QCOMPARE(guardTime_, std::optional<std::chrono::nanoseconds>(500ms));
    QCOMPARE(guardTrips_, 0);
}

// The heartbeat beat all day, the monitor's ticks never 50 ms apart: the
// simulator's watchdog never cut the motor's power.
void TestSimulatedDay::watchdogNeverTripped()
{
    QVERIFY2(watchdogTrips_ == std::optional<int>(0),
             qPrintable(QStringLiteral("%1 cuts; the first:\n%2")
                            .arg(watchdogTrips_.value_or(-1))
                            .arg(firstCut_)));
}

void TestSimulatedDay::motorWatchNeverTripped()
{
    // The watch was on all day; a stop of its own would have left automatic
    // run off, while the night return leaves it halted on "Durdur".
    QCOMPARE(motorWatch_, std::optional<std::chrono::nanoseconds>(kMotorWatch));
    QCOMPARE(automaticRunCaption_, QStringLiteral("Durdur"));
}

// The journal of the day: its events in order, a sample a minute while
// tracking, and its angles those of the simulator and the sun.
void TestSimulatedDay::journalTellsTheDay()
{
    QCOMPARE(journalFiles_.first(), QStringLiteral("2026-06-21.csv"));
    QVERIFY2(journalFiles_.size() == 1 ||
                 (journalFiles_.size() == 2 && journalFiles_[1] == "2026-06-22.csv"),
             qPrintable(journalFiles_.join(u' ')));
    // The next day's file starts with the place in use, as the first does after its start row.
    for (qsizetype i = 1; i < fileStarts_.size(); ++i) {
        const JournalRow& first = journal_[fileStarts_[i]];
        QCOMPARE(QString::fromLatin1(journalEventName(first.event)), QStringLiteral("place"));
        QCOMPARE(placeOf(first.text)->latitude, 39.93);
    }
    QStringList events;
    for (qsizetype i = 0; i < journal_.size(); ++i) {
        const JournalRow& row = journal_[i];
        if (i > 0 && fileStarts_.contains(i))
            continue; // a day's place, looked at above
        const QString name = QString::fromLatin1(journalEventName(row.event));
        if (row.event != JournalEvent::Sample && row.event != JournalEvent::MoveStart &&
            row.event != JournalEvent::MoveEnd && (events.isEmpty() || events.last() != name))
            events.append(name);
    }
    // At the forward end the target goes on: automatic run's moves stop as
    // they start, one report while they do.
    const QStringList expected{
        "program-start", "place",        "automatic-start",  "forward-end-switch", "report",
        "report-end",    "night-return", "automatic-halted", "reset-end",          "program-end"};
    QCOMPARE(events, expected);
    const auto place = std::find_if(journal_.begin(), journal_.end(), [](const JournalRow& row) {
        return row.event == JournalEvent::Place;
    });
    QCOMPARE(placeOf(place->text)->latitude, 39.93);
    const auto reset = std::find_if(journal_.begin(), journal_.end(), [](const JournalRow& row) {
        return row.event == JournalEvent::ResetEnd;
    });
    QCOMPARE(reset->text, QStringLiteral("Ev konumuna ulaşıldı"));
    QCOMPARE(*reset->motorAngle, 24.0);

    int samples = 0;
    int moves = 0;
    int moveEnds = 0;
    QDateTime firstSample, lastSample;
    QString fault;
    for (const JournalRow& row : std::as_const(journal_)) {
        const bool tracking = row.programClock > log_[events_.trackingFrom].clock &&
                              row.programClock < log_[events_.forwardEnd].clock;
        if (row.event == JournalEvent::Sample && tracking) {
            ++samples;
            if (!firstSample.isValid())
                firstSample = row.programClock;
            lastSample = row.programClock;
            if (!row.sunAltitude || !row.sunAzimuth || !row.targetAngle)
                fault = QStringLiteral("a sample without the sun");
            else if (*row.targetAngle - *row.motorAngle > double(kTolerance + kLagAllowance))
                fault = QStringLiteral("the sample's motor angle fell behind its target");
        }
        moves += row.event == JournalEvent::MoveStart ? 1 : 0;
        moveEnds += row.event == JournalEvent::MoveEnd ? 1 : 0;
        // The counted angle against the panel's, where the panel stands still.
        if (row.lines.startsWith(QLatin1String("00"))) {
            if (const std::optional<long double> angle = trueAngleAt(log_, row.programClock);
                angle && std::abs(*angle - *row.motorAngle) > double(kHalfStepCounted) + 1e-3)
                fault = QStringLiteral("the journal's motor angle %1 is not the panel's %2")
                            .arg(*row.motorAngle)
                            .arg(double(*angle));
        }
        if (!fault.isEmpty())
            QFAIL(qPrintable(fault + QStringLiteral(": ") +
                             QString::fromUtf8(formatJournalRow(row))));
    }
    // About one a minute of program clock.
    const qint64 minutes = firstSample.secsTo(lastSample) / 60;
    QVERIFY2(samples >= minutes * 9 / 10 && samples <= minutes + 2,
             qPrintable(QStringLiteral("%1 samples over %2 minutes").arg(samples).arg(minutes)));
    qInfo("%d samples over %lld minutes, %d forward moves", samples, minutes, moves);
    // A move a few minutes of program clock, while the sun climbs.
    QVERIFY2(moves > 20 && moves < 300, qPrintable(QString::number(moves)));
    QVERIFY(std::abs(moves - moveEnds) <= 1);
}

QTEST_MAIN(TestSimulatedDay)
#include "tst_simulatedday.moc"
