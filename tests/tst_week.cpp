// Days on end of automatic run in one process, on a stepped clock: the
// program's windows on the simulated tracker, their five timers fired at their
// own intervals on a virtual timeline (support/timertimeline.h), and an
// operator who restarts the halted run each morning, or none at all for an
// unattended run. Every tick is watched: the panel against the sun computed
// afresh for the moment, the counted angle against the panel's true one, the
// drive lines, the boxes, and at the end the process's memory.

#include "app/Unit1.h"
#include "app/journalrecorder.h"
#include "journal/journalfile.h"
#include "journal/journalreader.h"
#include "journal/journalwriter.h"
#include "settings/ayar.h"
#include "solar/guneskonumu.h"
#include "support/timertimeline.h"
#include "support/trackerfixture.h"
#include "toolkit/numbers.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <optional>

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Builds with AddressSanitizer run every tick about six times slower: there
// each run keeps to its first days, each with a morning, a day's tracking and
// a night return, on the same timeline and against the same bounds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kSanitizedDays = 2;

const QString kAutomaticRunIdle = QStringLiteral("Otomatik Çalıştır");
const QString kStop = QStringLiteral("Durdur");

constexpr long double kHomeAngle = 24.0L;
// How far the panel may fall behind the target beyond the tolerance: what the
// target moves on while a drive gets going, and the part of a half step by
// which the panel may stand short of the angle it counted.
constexpr long double kLagAllowance = 0.5L;
// How far past the target the panel may stop: one step. The reed change that
// brings the count to the target comes up to half a step past it, and the
// motor runs on until the tick that sees it.
constexpr long double kStepAngle = 0.17625L;
// The counted angle may be off the true one by the part of a half step the
// panel has turned since the reed line last changed level.
constexpr long double kHalfStep = kStepAngle / 2;

// The simulator's own motor speed, in degrees a second.
constexpr double kMotorSpeed = SimulatorSettings{}.speed;
// Seconds of program clock per second of motor time while the panel tracks.
// The target moves about 13 degrees an hour at Ankara in spring, here 1.6
// degrees a second of motor time, about half the motor's 3; a much faster
// clock would let the target outrun the motor.
constexpr std::int64_t kTrackingClockRate = static_cast<std::int64_t>(150 * kMotorSpeed);
// On the way home the clock runs in real time, as on the real tracker: at the
// tracking rate the return from the forward end would take five and a half
// hours of the program's clock, which a polar day, with its sunset at 11:59 PM
// and the next day's tracking from 4:45 AM, does not leave.
constexpr std::int64_t kHomewardClockRate = 1;

// The sunset field's time may lie this far before the panel leaves for home:
// the monitor clears the daylight flag in the second after it, and the next
// automatic tick starts the return.
constexpr auto kReturnWithin = 10min;

// Resident memory may grow this much over a run: far above what a week of
// ticks may add, far below a leak in a tick that runs millions of times.
constexpr qint64 kMemoryGrowthKb = 20 * 1024;

// The window's own zone and daylight saving at start: "+02" and "1".
constexpr int kZoneHours = 2;
constexpr int kDaylightSavingHours = 1;

// What the sun does on the days of a run.
enum class Sky
{
    RisesAndSets,
    NeverSets,
    NeverRises,
};

// The place typed into the window, as the calculation reads it.
struct Place
{
    QString latitude;
    QString longitude;
};

const Place kAnkara{QStringLiteral("39.93"), QStringLiteral("32.86")};
const Place kArctic{QStringLiteral("69"), QStringLiteral("25.5")};

// The calculation's clock inputs for a moment of the program's clock, to the
// millisecond.
void setMoment(gunesgirdisi& girdi, const QDateTime& when)
{
    girdi.tarih = when.date();
    girdi.saat = when.time().msecsSinceStartOfDay() / 3'600'000.0L;
}

// What the calculation is asked for the place typed into the window, in the
// window's own zone and daylight saving, at a moment of the program's clock.
gunesgirdisi inputsAt(const Place& place, const QDateTime& when)
{
    gunesgirdisi girdi;
    setMoment(girdi, when);
    girdi.saatdilimi = kZoneHours;
    girdi.gunisigi = kDaylightSavingHours;
    girdi.enlem = zenitra::textToFloat(place.latitude);
    girdi.boylam = zenitra::textToFloat(place.longitude);
    return girdi;
}

// The target angle at the moments of a run, worked out once per moment: the
// timers due together all ask for it.
class TargetAt
{
public:
    explicit TargetAt(const Place& place) : girdi_(inputsAt(place, QDateTime())) {}

    long double operator()(const QDateTime& when)
    {
        if (when != moment_) {
            moment_ = when;
            setMoment(girdi_, when);
            target_ = guneskonumu(girdi_).hedefaci;
        }
        return target_;
    }

private:
    gunesgirdisi girdi_;
    QDateTime moment_;
    long double target_ = 0;
};

// Sunset as the sunset field shows it, to the minute.
QDateTime shownSunset(const Place& place, const QDate& day)
{
    const long double batis =
        guneskonumu(inputsAt(place, QDateTime(day, QTime(12, 0), Qt::UTC))).batis;
    return QDateTime(day, zenitra::textToClockTime(zenitra::formatClockTime(batis)), Qt::UTC);
}

// The memory the process holds, in kB. Under AddressSanitizer, which keeps
// freed blocks in quarantine, the resident figure climbs by hundreds of MB
// without any leak, so there the heap in use is the figure to watch.
struct MemoryUse
{
    qint64 residentKb = -1; // VmRSS of /proc/self/status
    qint64 heapKb = -1;     // the sanitizer's count of allocated bytes; -1 without it

    qint64 watchedKb() const { return kSanitized ? heapKb : residentKb; }
};

MemoryUse memoryUse()
{
    MemoryUse use;
#if defined(__SANITIZE_ADDRESS__)
    use.heapKb = static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#endif
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return use;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            use.residentKb = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return use;
}

// What one day of a run did, gathered tick by tick.
struct DayFigures
{
    QDate date;
    bool beganAtHome = false;
    std::optional<QDateTime> trackingFrom; // the target first past home plus the tolerance
    std::optional<QDateTime> forwardEnd;   // then the forward end switch first closed
    std::optional<QDateTime> returnFrom;   // the backward drive line first went on
    std::optional<QDateTime> homeAgain;    // a reset tick last found the home switch closed
    long double maxLag = 0;                // behind the target while tracking
    long double maxLead = 0;               // ahead of the target while tracking
    long double maxDrift = 0;              // counted against true angle, no reset under way
    int drives = 0;                        // the forward drive line switched on
    int returns = 0;                       // the backward drive line switched on
    int arrivals = 0;                      // resets that ended at home
    QString statusAtEnd;                   // status panel 1 as the day ends
};

// Watches the run after every tick and keeps the day's figures; what it finds
// wrong goes into `faults`, the first of each kind with its moment.
class DayWatch
{
public:
    DayWatch(TrackerFixture& fixture, const TimerTimeline& timeline, const Place& place,
             long double tolerance)
        : fixture_(fixture), timeline_(timeline), targetAt_(place), tolerance_(tolerance)
    {
    }

    void startDay(const QDate& date)
    {
        day = DayFigures{};
        day.date = date;
        day.beganAtHome = fixture_.tracker.backwardEnd();
    }

    void afterTick()
    {
        Tanaf& w = fixture_.main();
        const SimulatedTracker& panel = fixture_.tracker;
        const long double angle = panel.trueAngle();
        const bool forward = panel.forwardDrive();
        const bool backward = panel.backwardDrive();
        const bool resetting = w.engine().resettmr->isEnabled();

        if (forward && backward)
            fault(QStringLiteral("both drive lines on"));
        if (forward && !forwardBefore_)
            ++day.drives;
        if (backward && !backwardBefore_) {
            ++day.returns;
            if (!day.returnFrom)
                day.returnFrom = timeline_.programTime();
        }
        forwardBefore_ = forward;
        backwardBefore_ = backward;

        if (!resetting) {
            const long double drift = std::fabs(w.engine().motoraci - angle);
            day.maxDrift = std::max(day.maxDrift, drift);
            if (drift > kHalfStep)
                fault(QStringLiteral("the count off the panel"),
                      QStringLiteral(": counted %1, true angle %2")
                          .arg(zenitra::formatFixed3(w.engine().motoraci),
                               zenitra::formatFixed3(angle)));
        }
        if (resettingBefore_ && !resetting)
            arrivedHome(w, angle, forward || backward);
        resettingBefore_ = resetting;

        if (!day.forwardEnd)
            track(angle, panel.forwardEnd());
    }

    DayFigures day;
    QStringList faults;

private:
    void arrivedHome(Tanaf& w, long double angle, bool driving)
    {
        ++day.arrivals;
        day.homeAgain = timeline_.programTime();
        if (!fixture_.tracker.backwardEnd() || angle != kHomeAngle)
            fault(QStringLiteral("the reset ended away from home"));
        if (driving)
            fault(QStringLiteral("a drive line on at home"));
        if (w.engine().motoraci != kHomeAngle || w.motoracilbl->text() != QStringLiteral("24.000"))
            fault(QStringLiteral("home, and the label shows "), w.motoracilbl->text());
    }

    // From the first moment the target lies past home plus the tolerance
    // until the forward end switch closes, the panel keeps to it.
    void track(long double angle, bool atForwardEnd)
    {
        const long double target = targetAt_(timeline_.programTime());
        if (!day.trackingFrom) {
            if (target <= kHomeAngle + tolerance_) {
                if (day.beganAtHome && angle > kHomeAngle + kStepAngle)
                    fault(QStringLiteral("left home early"));
                return;
            }
            day.trackingFrom = timeline_.programTime();
        }
        if (atForwardEnd) {
            day.forwardEnd = timeline_.programTime();
            return;
        }
        day.maxLag = std::max(day.maxLag, target - angle);
        day.maxLead = std::max(day.maxLead, angle - target);
        if (target - angle > tolerance_ + kLagAllowance)
            fault(QStringLiteral("fell behind"),
                  QStringLiteral(": the target %1, the panel %2")
                      .arg(zenitra::formatFixed3(target), zenitra::formatFixed3(angle)));
        if (angle - target > kStepAngle)
            fault(QStringLiteral("ran ahead"),
                  QStringLiteral(": the target %1, the panel %2")
                      .arg(zenitra::formatFixed3(target), zenitra::formatFixed3(angle)));
    }

    // Keeps the first fault of each kind, with its moment: the same fault
    // would otherwise be told on every tick for hours.
    void fault(const QString& kind, const QString& detail = {})
    {
        if (kindsSeen_.contains(kind))
            return;
        kindsSeen_.insert(kind);
        faults << timeline_.programTime().toString(Qt::ISODate) + QStringLiteral(": ") + kind +
                      detail;
    }

    TrackerFixture& fixture_;
    const TimerTimeline& timeline_;
    TargetAt targetAt_;
    long double tolerance_;
    bool forwardBefore_ = false;
    bool backwardBefore_ = false;
    bool resettingBefore_ = false;
    QSet<QString> kindsSeen_;
};

QString timeOf(const std::optional<QDateTime>& when)
{
    return when ? when->time().toString(QStringLiteral("HH:mm:ss")) : QStringLiteral("-");
}

void printDay(const DayFigures& day)
{
    qInfo("%s: max lag %.4f, max lead %.4f, max drift %.4f, %d drives; tracking %s to %s, "
          "home %s to %s",
          qPrintable(day.date.toString(Qt::ISODate)), double(day.maxLag), double(day.maxLead),
          double(day.maxDrift), day.drives, qPrintable(timeOf(day.trackingFrom)),
          qPrintable(timeOf(day.forwardEnd)), qPrintable(timeOf(day.returnFrom)),
          qPrintable(timeOf(day.homeAgain)));
}

// What is wrong with a day of a run, judged from its figures.
QStringList dayMismatches(const DayFigures& day, Sky sky, const Place& place, bool firstDay,
                          bool unattended)
{
    QStringList wrong;
    const auto expect = [&wrong](bool holds, const QString& what) {
        if (!holds)
            wrong << what;
    };
    if (sky == Sky::NeverRises) {
        // Only the first day finds the panel out; it goes home at once and
        // stays there.
        expect(day.trackingFrom == std::nullopt, QStringLiteral("the target passed home"));
        expect(day.drives == 0, QStringLiteral("%1 forward drives").arg(day.drives));
        const int returns = firstDay && !day.beganAtHome ? 1 : 0;
        expect(day.returns == returns, QStringLiteral("%1 returns").arg(day.returns));
        expect(day.arrivals == returns, QStringLiteral("%1 arrivals home").arg(day.arrivals));
        expect(day.statusAtEnd == QStringLiteral("Güneş asla doğmayacak"),
               QStringLiteral("status ") + day.statusAtEnd);
        return wrong;
    }

    expect(day.trackingFrom.has_value(), QStringLiteral("the target never passed home"));
    expect(day.forwardEnd.has_value(), QStringLiteral("the forward end never closed"));
    expect(day.drives > 0, QStringLiteral("no forward drive"));
    // Home once, for the night, after the sunset the field shows.
    expect(day.returns == 1, QStringLiteral("%1 returns").arg(day.returns));
    expect(day.arrivals == 1, QStringLiteral("%1 arrivals home").arg(day.arrivals));
    if (day.returnFrom) {
        const QDateTime sunset = shownSunset(place, day.date);
        const qint64 within = std::chrono::seconds(kReturnWithin).count();
        expect(*day.returnFrom > sunset && *day.returnFrom <= sunset.addSecs(within),
               QStringLiteral("left for home at %1, sunset %2")
                   .arg(timeOf(day.returnFrom), sunset.time().toString()));
        expect(day.forwardEnd && *day.forwardEnd < *day.returnFrom,
               QStringLiteral("left for home before the forward end"));
        expect(day.homeAgain && *day.homeAgain > *day.returnFrom,
               QStringLiteral("not home after the return"));
    }
    // Nothing reported by midnight: status panel 1 tells where the night
    // return left automatic run.
    const QString status = sky == Sky::NeverSets
                               ? QStringLiteral("Güneş asla batmayacak")
                               : restingText(unattended ? AutomaticRunState::WaitingForMorning
                                                        : AutomaticRunState::Halted);
    expect(day.statusAtEnd == status, QStringLiteral("status ") + day.statusAtEnd);
    return wrong;
}

} // namespace

Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Sky)

class TestWeek : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void runDayAfterDay_data();
    void runDayAfterDay();
    void countStartsAfreshAtHome_data();
    void countStartsAfreshAtHome();
};

// The event names of a day file's rows.
QSet<QString> journalEventsOf(const QString& path)
{
    QSet<QString> events;
    for (const JournalRow& row : readJournalDay(path).rows)
        events.insert(QString::fromLatin1(journalEventName(row.event)));
    return events;
}

void TestWeek::runDayAfterDay_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<int>("days");
    QTest::addColumn<QTime>("morning"); // when the operator starts the run
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<double>("panelAngle"); // where the panel and motoraci stand at start
    QTest::addColumn<Sky>("sky");

    // A spring week at Ankara: the target passes home plus the tolerance near
    // 07:35, the panel reaches the forward end near 18:10, and the sunset
    // field reads about 08:00 PM.
    const QDate spring(2026, 5, 18);
    QTest::newRow("Ankara, a week, restarted each morning")
        << kAnkara << spring << 7 << QTime(4, 0) << false << 24.0 << Sky::RisesAndSets;
    QTest::newRow("Ankara, a week, unattended")
        << kAnkara << spring << 7 << QTime(4, 0) << true << 24.0 << Sky::RisesAndSets;
    // At 69 N the operator comes at 00:30: on the polar day the target is
    // then below 0 and passes home plus the tolerance only near 4:45 AM.
    QTest::newRow("69 N, midnight sun")
        << kArctic << QDate(2026, 6, 20) << 3 << QTime(0, 30) << false << 24.0 << Sky::NeverSets;
    QTest::newRow("69 N, polar night, the panel out at 100")
        << kArctic << QDate(2026, 12, 20) << 3 << QTime(0, 30) << false << 100.0 << Sky::NeverRises;
}

void TestWeek::runDayAfterDay()
{
    QFETCH(Place, place);
    QFETCH(QDate, firstDay);
    QFETCH(int, days);
    QFETCH(QTime, morning);
    QFETCH(bool, unattended);
    QFETCH(double, panelAngle);
    QFETCH(Sky, sky);

    QElapsedTimer wall;
    wall.start();
    SimulatorSettings settings;
    settings.startAngle = panelAngle;
    TrackerFixture f(settings, QDateTime(firstDay, QTime(0, 0), Qt::UTC));
    f.services.run.unattended = unattended;
    Tanaf& w = f.main();
    w.enlemedit->setText(place.latitude);
    w.boylamedit->setText(place.longitude);
    if (panelAngle != kHomeAngle) {
        f.dialogs.queueInput(QString::number(panelAngle));
        w.motoracilblDblClick(w.motoracilbl);
        QCOMPARE(w.motoracilbl->text(), zenitra::formatFixed3(panelAngle));
    }
    const long double tolerance = ayarf->hassasiyetValue();
    QCOMPARE(tolerance, 2.0L);
    // The monitor ticks from the window's creation on.
    w.engine().guvenliktmr->setEnabled(true);

    // The journal as --journal keeps it, a file a day.
    QTemporaryDir journalFolder;
    JournalWriter journalWriter(std::make_unique<JournalFile>(
        journalFolder.path(), [] { return QDate::currentDate(); }, std::nullopt));
    JournalRecorder recorder(journalWriter, w, f.clock);

    SimulatedTracker& panel = f.tracker;
    TimerTimeline timeline(
        f, [&panel] { return panel.backwardDrive() ? kHomewardClockRate : kTrackingClockRate; });
    DayWatch watch(f, timeline, place, tolerance);
    const auto afterTick = [&watch](const WindowTimer&) { watch.afterTick(); };
    const MemoryUse memoryAtStart = memoryUse();

    QStringList wrong;
    bool returnedLastNight = false;
    const int daysRun = kSanitized ? std::min(days, kSanitizedDays) : days;
    for (int i = 0; i < daysRun; ++i) {
        const QDate date = firstDay.addDays(i);
        watch.startDay(date);
        timeline.runUntil(QDateTime(date, morning, Qt::UTC), afterTick);

        // The operator's morning: a run the night return halted is stopped
        // and started again; an unattended run is left to itself.
        const bool on = w.otomatikcalistir->text() == kStop;
        const bool ticking = w.engine().otomatikcalistirtmr->isEnabled();
        const bool halted = returnedLastNight && !unattended;
        if (i > 0 && !(on && ticking != halted))
            wrong << QStringLiteral("%1: the run found %2, %3")
                         .arg(date.toString(Qt::ISODate), w.otomatikcalistir->text(),
                              ticking ? QStringLiteral("ticking") : QStringLiteral("halted"));
        if (on && !ticking)
            w.otomatikcalistirClick(w.otomatikcalistir);
        if (w.otomatikcalistir->text() == kAutomaticRunIdle)
            w.otomatikcalistirClick(w.otomatikcalistir);
        timeline.noteTimers();

        timeline.runUntil(QDateTime(date.addDays(1), QTime(0, 0), Qt::UTC), afterTick);
        watch.day.statusAtEnd = w.statusReports().shown();
        printDay(watch.day);
        returnedLastNight = watch.day.returns > 0;
        for (const QString& mismatch : dayMismatches(watch.day, sky, place, i == 0, unattended))
            wrong << date.toString(Qt::ISODate) + QStringLiteral(": ") + mismatch;
    }
    const MemoryUse memoryAtEnd = memoryUse();
    qInfo("resident memory %lld kB at the start, %lld kB at the end; %lld ms",
          memoryAtStart.residentKb, memoryAtEnd.residentKb, static_cast<long long>(wall.elapsed()));
    if (kSanitized)
        qInfo("heap in use %lld kB at the start, %lld kB at the end", memoryAtStart.heapKb,
              memoryAtEnd.heapKb);

    QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.join(u'\n')));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    QCOMPARE(panel.bothOnCount(), 0);
    // No box at all: a sun that never sets or never rises is told in the
    // status bar, and only the angle dialog asked anything.
    QCOMPARE(f.dialogs.messages, QStringList());
    const QStringList angleDialog{QStringLiteral("Motor Açı Değeri|Motor açısını giriniz")};
    QCOMPARE(f.dialogs.questions, panelAngle != kHomeAngle ? angleDialog : QStringList());
    QVERIFY(memoryAtStart.watchedKb() > 0 && memoryAtEnd.watchedKb() > 0);
    const qint64 growth = memoryAtEnd.watchedKb() - memoryAtStart.watchedKb();
    QVERIFY2(growth < kMemoryGrowthKb, qPrintable(QStringLiteral("grew by %1 kB").arg(growth)));

    // Stopping the run leaves both drive lines off.
    w.otomatikcalistirClick(w.otomatikcalistir);
    QVERIFY(!panel.forwardDrive() && !panel.backwardDrive());

    // The journal: a file a day, each telling that day's night, and how the
    // run met the morning after it.
    recorder.waitUntilWritten();
    for (int i = 0; i < daysRun; ++i) {
        const QDate date = firstDay.addDays(i);
        const QSet<QString> events = journalEventsOf(journalDayPath(journalFolder.path(), date));
        const auto lacks = [&](const char* event) {
            return qPrintable(date.toString(Qt::ISODate) + QStringLiteral(" has no ") +
                              QLatin1String(event));
        };
        QVERIFY2(events.contains(QStringLiteral("sample")), lacks("sample"));
        if (sky != Sky::RisesAndSets) {
            // Told on the first day; it holds through the others.
            if (i == 0)
                QVERIFY2(events.contains(QStringLiteral("sun-message")), lacks("sun-message"));
            continue;
        }
        QVERIFY2(events.contains(QStringLiteral("night-return")), lacks("night-return"));
        QVERIFY2(events.contains(QStringLiteral("reset-end")), lacks("reset-end"));
        if (i == 0)
            continue;
        const QStringList metTheMorning = unattended
                                              ? QStringList{"automatic-resumed"}
                                              : QStringList{"automatic-stop", "automatic-start"};
        for (const QString& event : metTheMorning)
            QVERIFY2(events.contains(event), lacks(qPrintable(event)));
        if (unattended) {
            QVERIFY2(events.contains(QStringLiteral("waiting-for-morning")),
                     lacks("waiting-for-morning"));
            QVERIFY2(!events.contains(QStringLiteral("automatic-start")),
                     "an unattended run was started again");
        } else {
            QVERIFY2(events.contains(QStringLiteral("automatic-halted")),
                     lacks("automatic-halted"));
        }
    }
}

void TestWeek::countStartsAfreshAtHome_data()
{
    QTest::addColumn<double>("forwardEnd");
    QTest::addColumn<bool>("reedHighThere");
    // The reed line is low at home, 24 degrees.
    QTest::newRow("forward end where the reed line is low, as at home") << 156.0 << false;
    QTest::newRow("forward end where the reed line is high") << 157.0 << true;
}

// The night of a run in small: the panel tracked to the forward end is
// brought home by a reset, which counts nothing on the way, and the next
// morning's drive counts from home. What the reed line showed where the panel
// stood in the evening must not count as a step in the morning.
void TestWeek::countStartsAfreshAtHome()
{
    QFETCH(double, forwardEnd);
    QFETCH(bool, reedHighThere);

    SimulatorSettings settings;
    settings.forwardLimit = forwardEnd;
    settings.startAngle = forwardEnd;
    TrackerFixture f(settings);
    Tanaf& w = f.main();
    // As the day's last forward tick leaves them: the count at the end and
    // the reed level last seen there.
    w.engine().motoraci = forwardEnd;
    w.showMotorAngle();
    QCOMPARE(f.tracker.reed(), reedHighThere);
    QCOMPARE(w.engine().sonreed, reedHighThere ? '1' : '0');
    w.engine().guvenliktmr->setEnabled(true);

    TimerTimeline timeline(f, [] { return std::int64_t{1}; });
    const QDateTime start = timeline.programTime();
    long double maxDrift = 0;
    const auto watchDrift = [&](const WindowTimer&) {
        if (!w.engine().resettmr->isEnabled())
            maxDrift = std::max(maxDrift, std::fabs(w.engine().motoraci - f.tracker.trueAngle()));
    };

    w.resetbtnClick(w.resetbtn);
    timeline.noteTimers();
    timeline.runUntil(start.addSecs(60), watchDrift); // 133 degrees at 3 a second
    QVERIFY(!w.engine().resettmr->isEnabled());
    QVERIFY(f.tracker.backwardEnd());
    QCOMPARE(w.motoracilbl->text(), QStringLiteral("24.000"));

    w.saataciedit->setText(QStringLiteral("30"));
    w.manuelcalistirClick(w.manuelcalistir);
    timeline.noteTimers();
    timeline.runUntil(start.addSecs(70), watchDrift);
    QVERIFY(!w.engine().ileritmr->isEnabled());
    QVERIFY(!f.tracker.forwardDrive() && !f.tracker.backwardDrive());
    QVERIFY2(maxDrift <= kHalfStep,
             qPrintable(QStringLiteral("the count was %1 off the panel; it stopped at %2 with "
                                       "the label at %3")
                            .arg(double(maxDrift), 0, 'f', 4)
                            .arg(f.tracker.trueAngle(), 0, 'f', 4)
                            .arg(w.motoracilbl->text())));
}

QTEST_MAIN(TestWeek)
#include "tst_week.moc"
