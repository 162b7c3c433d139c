// What the web shows: the engine's snapshot, taken on its thread at most ten
// times a second and read on another, and the JSON of it and of a day of the
// journal. The engine runs on a thread of its own on the simulated tracker.

#include "journal/journalrow.h"
#include "support/webrig.h"
#include "toolkit/zoneoffset.h"
#include "web/journaljson.h"
#include "web/statusjson.h"
#include "web/trackersnapshot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Stops the whole test program on text that is not a JSON object, an array included, so callers
// can read fields straight away without checking for a parse error.
QJsonObject parsed(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("not a JSON object: %s", json.constData());
    return document.object();
}

// A set drops the order of the names, so comparing it with an expected set fails on a name too
// many as well as on one missing, but not on a reordering.
QSet<QString> namesOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

// A snapshot with every field set, its texts holding markup and quotes.
TrackerSnapshot fullSnapshot()
{
    TrackerSnapshot snapshot;
    snapshot.sequence = 42;
    // Chosen with a remainder below the millisecond: 12,345,678,901 ns is 12,345.678901 ms, which
    // tells cutting (12345) from rounding (12346).
    snapshot.takenAt = 12'345'678'901ns;
    snapshot.programClock =
        QDateTime(QDate(2024, 6, 21), QTime(10, 7, 59, 661), QTimeZone(3 * 3600));
    // More decimals than the JSON is expected to carry: 47.88199 has to come out as 47.882.
    snapshot.motorAngle = 47.88199;
    snapshot.target = 52.5;
    // Only the lines set here read as on. d1 and s4 keep their defaults, and the tests expect
    // false for both.
    snapshot.runs.manual = ManualRunState::Forward;
    snapshot.runs.lines.d0 = '1';
    snapshot.runs.lines.s3 = '1';
    snapshot.runs.lines.s5 = '1';
    // Sunrise and sunset are hours with a fraction, so 05:34 is 5 + 34 / 60.0. The .0 matters: 34
    // / 60 in integers would be 0 and lose the minutes.
    snapshot.sun = SnapshotSun{61.25, 135.5, Durum::normal, 5 + 34 / 60.0, 20 + 41 / 60.0};
    snapshot.place = JournalPlace{QStringLiteral("İZMİR <b>\"Körfez\"</b>"), 38.42, 27.14, 120, 60,
                                  QStringLiteral("Europe/Istanbul")};
    snapshot.shownReport = QStringLiteral("<b>Port</b> \"açık\"");
    // The shown report is also the second of the held ones, so the list has an order to check and
    // one text appears in both fields.
    snapshot.heldReports = {QStringLiteral("Güneş asla batmayacak"), snapshot.shownReport};
    return snapshot;
}

} // namespace

// QTest keeps the values of its data columns as metatypes, so both enums must be declared before
// addColumn and QFETCH can use them. The macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ManualRunState)
Q_DECLARE_METATYPE(AutomaticRunState)

class TestWebSnapshot : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the private slots in the order they are declared here. A slot ending in _data is
    // not a test itself: it fills the table for the test of the same name, which then runs once
    // for each row.
    void theSnapshotFollowsAManualRunFromAnotherThread();
    void aSnapshotIsTakenAtMostEvery100Ms_data();
    void aSnapshotIsTakenAtMostEvery100Ms();
    void reportsAndThePlaceAreTakenAgainOnceTheyChange();

    void statusJsonRoundTripsAndNamesEveryField();
    void statusJsonSaysTheStatesInWords_data();
    void statusJsonSaysTheStatesInWords();
    void statusJsonGivesTheSunsClockTimes_data();
    void statusJsonGivesTheSunsClockTimes();
    void statusJsonProgramClockCarriesItsOffset_data();
    void statusJsonProgramClockCarriesItsOffset();
    void statusJsonHasNullsForWhatIsNotKnown();

    void journalDayJsonGivesTheRowsUpToItsLimit_data();
    void journalDayJsonGivesTheRowsUpToItsLimit();
    void journalDayJsonOfAMissingDayIsEmpty();
};

void TestWebSnapshot::theSnapshotFollowsAManualRunFromAnotherThread()
{
    // From home (24°) at 3°/s to 30°, read on the test's thread all the way
    // while the engine ticks on its own.
    WebRig web;
    // The target must be set before the click, and both go in one posted call so that nothing else
    // the engine does can come between them.
    web.rig.toEngine->post([&web] {
        web.rig.inputs->setTargetText(QStringLiteral("30"));
        web.rig.engine->manuelcalistirClick();
    });
    // Holding the shared pointers keeps the older snapshots alive after newer ones replace them,
    // so the whole run can be checked once it is over.
    std::vector<std::shared_ptr<const TrackerSnapshot>> seen;
    // Besides answering whether the run is over, each call collects the latest snapshot if its
    // sequence is new, since polling can meet the same one many times. Idle alone would not do as
    // the end: the state may be Idle before the start too, at 24°, so the angle must also have
    // reached 30°.
    const auto finished = [&] {
        const std::shared_ptr<const TrackerSnapshot> now = web.latest();
        if (now && (seen.empty() || seen.back()->sequence != now->sequence))
            seen.push_back(now);
        return !seen.empty() && seen.back()->runs.manual == ManualRunState::Idle &&
               seen.back()->motorAngle >= 30.0;
    };
    // The way from 24° to 30° takes about 2 s at 3°/s, so 15 s leaves ample room for a slow
    // machine.
    QVERIFY(web.rig.showUntil(finished, 15s));

    std::vector<double> forwardAngles;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const TrackerSnapshot& snapshot = *seen[i];
        if (i > 0) {
            // The sequence need only grow, not grow by one, because this thread may miss a
            // snapshot between two reads.
            QVERIFY(snapshot.sequence > seen[i - 1]->sequence);
            QVERIFY(snapshot.takenAt - seen[i - 1]->takenAt >= SnapshotPublisher::kInterval);
        }
        // Both conditions are needed to count a snapshot as driving: the run's state is forward
        // and the drive line d0 is on. A run of 2 s at ten snapshots a second gives about twenty
        // of them at best, and three are enough below.
        if (snapshot.runs.manual == ManualRunState::Forward && snapshot.runs.lines.d0 == '1')
            forwardAngles.push_back(snapshot.motorAngle);
    }
    QVERIFY2(forwardAngles.size() >= 3, qPrintable(QString::number(forwardAngles.size())));
    // Equal neighbours also count as sorted, so the next check makes sure that the angle moved at
    // all.
    QVERIFY(std::is_sorted(forwardAngles.begin(), forwardAngles.end()));
    QVERIFY(forwardAngles.back() > forwardAngles.front());

    const TrackerSnapshot& last = *seen.back();
    QCOMPARE(last.runs.lines.d0, '0');
    QVERIFY(!web.rig.tracker.forwardDrive());
    // The drive may run past its target, but by less than two steps of the mechanics.
    QVERIFY2(last.motorAngle < 30.0 + 2 * mechanics::kStepAngle,
             qPrintable(QString::number(last.motorAngle)));
    QCOMPARE(last.target, std::optional<double>(30.0));

    // What the page reads of a snapshot under way.
    const auto moving = std::find_if(seen.begin(), seen.end(), [](const auto& snapshot) {
        return snapshot->runs.lines.d0 == '1';
    });
    // A failed QVERIFY returns from the test, so the end iterator is never dereferenced below. In
    // **moving the first star gives the shared pointer, the second the snapshot.
    QVERIFY(moving != seen.end());
    const QJsonObject status = parsed(statusJson(**moving));
    QCOMPARE(status.value("runs").toObject().value("manual").toString(), QStringLiteral("forward"));
    QCOMPARE(status.value("lines").toObject().value("d0").toBool(), true);
}

// Each row's count follows from the first tick that falls 100 ms or more after the last snapshot.
// The ticks do not catch up: time past the 100 ms is lost, and the next wait starts at the
// snapshot just taken.
void TestWebSnapshot::aSnapshotIsTakenAtMostEvery100Ms_data()
{
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("snapshots");
    // The monitor's own pace: a second of ticks.
    QTest::newRow("1 ms") << 1 << 1000 << 10;
    // The fourth tick, at 120 ms, is the first past 100 ms, so a snapshot comes every 4 ticks: 34
    // / 4 gives 8, with 2 ticks left over.
    QTest::newRow("30 ms") << 30 << 34 << 8;
    // One tick falls 1 ms short, so every second one takes a snapshot, at 198 ms, 396 ms and so
    // on: 5 from 10 ticks.
    QTest::newRow("99 ms") << 99 << 10 << 5;
    // Exactly 100 ms is enough, so each tick takes one. A strict comparison would give 5 here.
    QTest::newRow("100 ms") << 100 << 10 << 10;
    // Ticks slower than the interval each take a snapshot, and none is made up for the time
    // between.
    QTest::newRow("150 ms") << 150 << 7 << 7;
}

void TestWebSnapshot::aSnapshotIsTakenAtMostEvery100Ms()
{
    QFETCH(int, stepMs);
    QFETCH(int, ticks);
    QFETCH(int, snapshots);
    // With the stepped clock, time moves only where the test adds to web.stepped, so the counts do
    // not depend on how fast the machine runs.
    WebRig web(WebRig::Monotonic::Stepped);
    // The set-up's snapshot stands at 0 while the real ticks find the clock still.
    std::vector<std::chrono::nanoseconds> taken;
    // The whole loop runs as one call on the engine's side, so none of the engine's own ticks
    // falls between a step of the clock and the tick meant to see it. The check of taken below
    // relies on this call having finished.
    web.onEngine([&] {
        // Starting from the set-up's snapshot keeps that one out of the count. It must exist
        // already, as the pointer is used without a check.
        unsigned long long last = web.latest()->sequence;
        for (int i = 0; i < ticks; ++i) {
            // The clock is stepped in nanoseconds and before the tick, so that the tick sees the
            // new time.
            web.stepped += std::chrono::nanoseconds(std::chrono::milliseconds(stepMs)).count();
            web.rig.engine->guvenliktmrTimer();
            const std::shared_ptr<const TrackerSnapshot> now = web.latest();
            if (now->sequence != last)
                taken.push_back(now->takenAt);
            last = now->sequence;
        }
    });
    QCOMPARE(int(taken.size()), snapshots);
    // Starts at 0, where the set-up's snapshot stands, so the first gap is checked like the
    // others.
    std::chrono::nanoseconds before{0};
    for (const std::chrono::nanoseconds at : taken) {
        QVERIFY(at - before >= SnapshotPublisher::kInterval);
        before = at;
    }
}

void TestWebSnapshot::reportsAndThePlaceAreTakenAgainOnceTheyChange()
{
    WebRig web(WebRig::Monotonic::Stepped);
    // Only the address of this variable is used: it is the key under which the report is raised
    // and later cleared, so both calls must pass the same one.
    const char cause = 0;
    const QString text = QStringLiteral("<b>Port</b> \"açık\"");

    // Raised on this thread, as the windows' own reports are.
    web.rig.reports.raise(&cause, text);
    // Two steps of 50 ms split the interval: the first tick comes too early and leaves the old
    // snapshot standing, the second reaches 100 ms and picks up the report.
    web.tickAfter(50ms);
    QVERIFY(web.latest()->heldReports.empty()); // too soon for a snapshot
    web.tickAfter(50ms);
    QCOMPARE(web.latest()->shownReport, text);
    QCOMPARE(web.latest()->heldReports, std::vector<QString>{text});
    const unsigned long long sequence = web.latest()->sequence;
    web.tickAfter(100ms);
    // A snapshot is due after 100 ms even when nothing changed, and a report still held must
    // appear in it again.
    QCOMPARE(web.latest()->sequence, sequence + 1);
    QCOMPARE(web.latest()->shownReport, text);

    // Clearing the only report has to empty both the list and the shown text, so that no old text
    // stays on the page.
    web.rig.reports.clear(&cause);
    web.tickAfter(100ms);
    QVERIFY(web.latest()->heldReports.empty());
    QCOMPARE(web.latest()->shownReport, QString());

    QVERIFY(!web.latest()->place);
    // The place is set on the engine's side, where the ticks that read it run.
    web.onEngine([&web] {
        web.rig.inputs->setPlace(QStringLiteral("ANKARA"), sunPlaceAt(39.93L, 32.86L, 120, 60));
    });
    web.tickAfter(100ms);
    QVERIFY(web.latest()->place);
    QCOMPARE(web.latest()->place->name, QStringLiteral("ANKARA"));
    QCOMPARE(web.latest()->place->latitude, 39.93);
    web.onEngine([&web] {
        // Both offsets differ from the first place's 120 and 60, so a value left over from it
        // would show in the checks below.
        web.rig.inputs->setPlace(QStringLiteral("VAN"), sunPlaceAt(38.49L, 43.38L, 180, 0));
    });
    web.tickAfter(100ms);
    QCOMPARE(web.latest()->place->name, QStringLiteral("VAN"));
    QCOMPARE(web.latest()->place->zoneMinutes, 180);
    QCOMPARE(web.latest()->place->daylightSavingMinutes, 0);
}

void TestWebSnapshot::statusJsonRoundTripsAndNamesEveryField()
{
    const TrackerSnapshot snapshot = fullSnapshot();
    const QByteArray json = statusJson(snapshot);
    QVERIFY(!json.contains('\n')); // compact
    const QJsonObject status = parsed(json);

    // These are exact sets: a field added to the JSON or renamed in it fails here until the list
    // is changed with it.
    QCOMPARE(namesOf(status), (QSet<QString>{"sequence", "takenAtMs", "programClock",
                                             "motorAngleDeg", "targetAngleDeg", "runs", "lines",
                                             "sun", "place", "statusReport", "reports"}));
    const QJsonObject runs = status.value("runs").toObject();
    QCOMPARE(namesOf(runs), (QSet<QString>{"manual", "automatic", "resetting", "nightReturn",
                                           "homingForAutomaticRun", "automaticForwardMove",
                                           "jogging", "portFailureHeld", "bothDrivesOn"}));
    const QJsonObject lines = status.value("lines").toObject();
    QCOMPARE(namesOf(lines), (QSet<QString>{"d0", "d1", "s3Reed", "s4HomeEnd", "s5ForwardEnd"}));
    const QJsonObject sun = status.value("sun").toObject();
    QCOMPARE(namesOf(sun),
             (QSet<QString>{"altitudeDeg", "azimuthDeg", "day", "sunrise", "sunset"}));
    const QJsonObject place = status.value("place").toObject();
    QCOMPARE(namesOf(place), (QSet<QString>{"name", "latitudeDeg", "longitudeDeg", "zoneOffsetMin",
                                            "daylightSavingMin", "zoneName"}));

    QCOMPARE(status.value("sequence").toInteger(), 42);
    // The nanoseconds are cut to whole milliseconds, not rounded.
    QCOMPARE(status.value("takenAtMs").toInteger(), 12345);
    QCOMPARE(status.value("programClock").toString(),
             QStringLiteral("2024-06-21T10:07:59.661+03:00"));
    QCOMPARE(status.value("motorAngleDeg").toDouble(), 47.882);
    // Looks at the raw text, since parsing would hide how the number was written. The comma after
    // it rules out further digits, such as 47.88200001.
    QVERIFY(json.contains("\"motorAngleDeg\":47.882,"));
    QCOMPARE(status.value("targetAngleDeg").toDouble(), 52.5);
    QCOMPARE(lines.value("d0").toBool(), true);
    QCOMPARE(lines.value("d1").toBool(), false);
    QCOMPARE(lines.value("s3Reed").toBool(), true);
    QCOMPARE(lines.value("s4HomeEnd").toBool(), false);
    QCOMPARE(lines.value("s5ForwardEnd").toBool(), true);
    QCOMPARE(sun.value("altitudeDeg").toDouble(), 61.25);
    QCOMPARE(sun.value("azimuthDeg").toDouble(), 135.5);
    QCOMPARE(sun.value("day").toString(), QStringLiteral("normal"));
    QCOMPARE(place.value("name").toString(), snapshot.place->name);
    QCOMPARE(place.value("latitudeDeg").toDouble(), 38.42);
    QCOMPARE(place.value("longitudeDeg").toDouble(), 27.14);
    QCOMPARE(place.value("zoneOffsetMin").toInt(), 120);
    QCOMPARE(place.value("daylightSavingMin").toInt(), 60);
    QCOMPARE(place.value("zoneName").toString(), QStringLiteral("Europe/Istanbul"));
    // The texts come back as they were: JSON's escaping, no markup's.
    QCOMPARE(status.value("statusReport").toString(), snapshot.shownReport);
    const QJsonArray reports = status.value("reports").toArray();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).toString(), snapshot.heldReports.at(0));
    QCOMPARE(reports.at(1).toString(), snapshot.heldReports.at(1));
    // In the raw bytes the quotes carry a backslash, while the angle brackets and the letters
    // beyond ASCII stand as they are, in UTF-8.
    QVERIFY(json.contains(R"(<b>Port</b> \"açık\")"));
}

// Each row pairs a manual with an automatic state and so checks two words at once. The words are
// what a reader of the JSON matches on, so changing one here means changing what the page sees.
void TestWebSnapshot::statusJsonSaysTheStatesInWords_data()
{
    QTest::addColumn<ManualRunState>("manual");
    QTest::addColumn<AutomaticRunState>("automatic");
    QTest::addColumn<QString>("manualWord");
    QTest::addColumn<QString>("automaticWord");
    QTest::newRow("idle") << ManualRunState::Idle << AutomaticRunState::Idle
                          << QStringLiteral("idle") << QStringLiteral("idle");
    QTest::newRow("forward, running") << ManualRunState::Forward << AutomaticRunState::Running
                                      << QStringLiteral("forward") << QStringLiteral("running");
    QTest::newRow("backward, halted") << ManualRunState::Backward << AutomaticRunState::Halted
                                      << QStringLiteral("backward") << QStringLiteral("halted");
    QTest::newRow("taken over, waiting")
        << ManualRunState::TakenOverByReset << AutomaticRunState::WaitingForMorning
        << QStringLiteral("taken-over") << QStringLiteral("waiting-for-morning");
}

void TestWebSnapshot::statusJsonSaysTheStatesInWords()
{
    QFETCH(ManualRunState, manual);
    QFETCH(AutomaticRunState, automatic);
    QFETCH(QString, manualWord);
    QFETCH(QString, automaticWord);
    TrackerSnapshot snapshot = fullSnapshot();
    snapshot.runs.manual = manual;
    snapshot.runs.automatic = automatic;
    const QJsonObject runs = parsed(statusJson(snapshot)).value("runs").toObject();
    QCOMPARE(runs.value("manual").toString(), manualWord);
    QCOMPARE(runs.value("automatic").toString(), automaticWord);
}

void TestWebSnapshot::statusJsonGivesTheSunsClockTimes_data()
{
    QTest::addColumn<double>("sunrise");
    QTest::addColumn<double>("sunset");
    QTest::addColumn<QString>("sunriseText");
    QTest::addColumn<QString>("sunsetText");
    // Whole minutes in hours are seldom exact in binary: 05:34 is 5.5666...
    QTest::newRow("Ankara in June")
        << 5 + 34 / 60.0 << 20 + 41 / 60.0 << QStringLiteral("05:34") << QStringLiteral("20:41");
    // The last minute is 1439 minutes into the day and must stay 23:59, not round up to 24:00.
    QTest::newRow("midnight and the last minute")
        << 0.0 << 23 + 59 / 60.0 << QStringLiteral("00:00") << QStringLiteral("23:59");
    // A sunset past midnight reads earlier than the sunrise.
    QTest::newRow("sunset past midnight")
        << 3 + 1 / 60.0 << 0 + 7 / 60.0 << QStringLiteral("03:01") << QStringLiteral("00:07");
}

void TestWebSnapshot::statusJsonGivesTheSunsClockTimes()
{
    QFETCH(double, sunrise);
    QFETCH(double, sunset);
    QFETCH(QString, sunriseText);
    QFETCH(QString, sunsetText);
    TrackerSnapshot snapshot = fullSnapshot();
    snapshot.sun->sunrise = sunrise;
    snapshot.sun->sunset = sunset;
    const QJsonObject sun = parsed(statusJson(snapshot)).value("sun").toObject();
    QCOMPARE(sun.value("sunrise").toString(), sunriseText);
    QCOMPARE(sun.value("sunset").toString(), sunsetText);
}

void TestWebSnapshot::statusJsonProgramClockCarriesItsOffset_data()
{
    QTest::addColumn<QDateTime>("clock");
    const QDate day(2024, 6, 21);
    const QTime time(10, 7, 59, 661);
    QTest::newRow("offset") << QDateTime(day, time, QTimeZone(3 * 3600));
    // A zone whose offset is negative and no whole hour: in June it is two and a half hours
    // behind, so -9000 s gives -150 minutes.
    QTest::newRow("named zone") << QDateTime(day, time, QTimeZone("America/St_Johns"));
    QTest::newRow("universal time") << QDateTime(day, time, QTimeZone::utc());
    // The system clock's local time, whatever the machine's zone.
    QTest::newRow("local time") << QDateTime(day, time);
}

// The expected offset is worked out from the clock itself, because that of the local time row
// depends on the machine.
void TestWebSnapshot::statusJsonProgramClockCarriesItsOffset()
{
    QFETCH(QDateTime, clock);
    TrackerSnapshot snapshot = fullSnapshot();
    snapshot.programClock = clock;
    const QString text = parsed(statusJson(snapshot)).value("programClock").toString();
    QCOMPARE(text,
             QStringLiteral("2024-06-21T10:07:59.661") + offsetText(clock.offsetFromUtc() / 60));
    // QDateTime compares moments, not zones, so a time read back with a plain offset equals the
    // one in a named zone. Without the offset the text would be read as local time and could mean
    // another moment.
    QCOMPARE(QDateTime::fromString(text, Qt::ISODateWithMs), clock);
}

void TestWebSnapshot::statusJsonHasNullsForWhatIsNotKnown()
{
    TrackerSnapshot snapshot = fullSnapshot();
    snapshot.target.reset();
    snapshot.place.reset();
    snapshot.sun.reset();
    QJsonObject status = parsed(statusJson(snapshot));
    // isNull is true only for a null that is really there. A missing field reads as undefined and
    // fails, so the names must stay even when their values are unknown.
    QVERIFY(status.value("targetAngleDeg").isNull());
    QVERIFY(status.value("place").isNull());
    QVERIFY(status.value("sun").isNull());

    // A day the sun never sets has no sunrise or sunset; offsets picked by
    // hand have no zone's name.
    snapshot = fullSnapshot();
    // The sunrise and sunset hours are still set from fullSnapshot, so the nulls below show that
    // the kind of day decides and not the numbers. The altitude is still given.
    snapshot.sun->durum = Durum::batmaz;
    snapshot.place->zoneName.clear();
    status = parsed(statusJson(snapshot));
    const QJsonObject sun = status.value("sun").toObject();
    QCOMPARE(sun.value("day").toString(), QStringLiteral("never-sets"));
    QVERIFY(sun.value("sunrise").isNull());
    QVERIFY(sun.value("sunset").isNull());
    QCOMPARE(sun.value("altitudeDeg").toDouble(), 61.25);
    QVERIFY(status.value("place").toObject().value("zoneName").isNull());
    snapshot.sun->durum = Durum::dogmaz;
    QCOMPARE(parsed(statusJson(snapshot)).value("sun").toObject().value("day").toString(),
             QStringLiteral("never-rises"));
}

// The rows given are the smaller of the limit and the 3 good rows in the file. A limit of 0 gives
// no rows at all; it does not mean unlimited.
void TestWebSnapshot::journalDayJsonGivesTheRowsUpToItsLimit_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("given");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("one short") << 2 << 2;
    QTest::newRow("all") << 3 << 3;
    QTest::newRow("more than the day") << 100 << 3;
}

void TestWebSnapshot::journalDayJsonGivesTheRowsUpToItsLimit()
{
    QFETCH(int, limit);
    QFETCH(int, given);
    const QDate day(2024, 6, 21);
    JournalRow start;
    // The real time carries an offset and the program clock does not, and the JSON is expected to
    // keep that difference.
    start.realTime = QDateTime(day, QTime(10, 0, 0, 250), QTimeZone(3 * 3600));
    start.programClock = QDateTime(day, QTime(10, 0, 0, 250));
    start.event = JournalEvent::ManualStart;
    start.motorAngle = 24.0;
    start.targetAngle = 30.0;
    // The digits stand for d0, d1, s3, s4 and s5 in that order, so 10010 means d0 and s4 on and
    // the others off.
    start.lines = QStringLiteral("10010");
    // Holds a comma, quotes and markup, so the row survives only if the text is quoted on writing
    // and unquoted on reading.
    start.text = QStringLiteral("hedef \"30\", <b>el ile</b>");
    // The sample lacks a target and a text but has the sun's angles; the end row, copied from the
    // start again, lacks the lines. Between them they cover the fields that may be null.
    JournalRow sample = start;
    sample.event = JournalEvent::Sample;
    sample.targetAngle.reset();
    sample.sunAltitude = 61.25;
    sample.sunAzimuth = 135.5;
    sample.text.clear();
    JournalRow end = start;
    end.event = JournalEvent::ManualEnd;
    end.lines.clear();

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = journalDayPath(folder.path(), day);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The damaged row stands between good ones, so the reader has to step over it and go on
    // instead of stopping there.
    file.write(journalHeader() + formatJournalRow(start) + "damaged,row\n" +
               formatJournalRow(sample) + formatJournalRow(end));
    // Writes are buffered, so the file must be closed before journalDayJson opens it by its path,
    // or rows could be missing.
    file.close();

    const QJsonObject answer = parsed(journalDayJson(path, limit));
    QCOMPARE(namesOf(answer),
             (QSet<QString>{"found", "error", "count", "skipped", "truncated", "rows"}));
    QCOMPARE(answer.value("found").toBool(), true);
    QVERIFY(answer.value("error").isNull());
    // The count and the skipped rows cover the whole day whatever the limit, even 0, so a reader
    // can tell how much was left out.
    QCOMPARE(answer.value("count").toInt(), 3);
    QCOMPARE(answer.value("skipped").toInt(), 1);
    QCOMPARE(answer.value("truncated").toBool(), given < 3);
    const QJsonArray rows = answer.value("rows").toArray();
    QCOMPARE(rows.size(), given);
    const QStringList events{"manual-start", "sample", "manual-end"};
    // The rows kept are the day's first ones, in the file's order: a limit of 2 gives the start
    // and the sample.
    for (int i = 0; i < given; ++i)
        QCOMPARE(rows.at(i).toObject().value("event").toString(), events.at(i));
    // The checks below look into all three rows, so the runs with a limit of 0 or 2 end here.
    if (given < 3)
        return;

    const QJsonObject first = rows.at(0).toObject();
    QCOMPARE(namesOf(first),
             (QSet<QString>{"realTime", "programClock", "event", "motorAngleDeg", "targetAngleDeg",
                            "lines", "text", "sunAltitudeDeg", "sunAzimuthDeg"}));
    QCOMPARE(first.value("realTime").toString(), QStringLiteral("2024-06-21T10:00:00.250+03:00"));
    QCOMPARE(first.value("programClock").toString(), QStringLiteral("2024-06-21T10:00:00.250"));
    QCOMPARE(first.value("motorAngleDeg").toDouble(), 24.0);
    QCOMPARE(first.value("targetAngleDeg").toDouble(), 30.0);
    QCOMPARE(first.value("text").toString(), start.text);
    const QJsonObject lines = first.value("lines").toObject();
    QCOMPARE(lines.value("d0").toBool(), true);
    QCOMPARE(lines.value("d1").toBool(), false);
    QCOMPARE(lines.value("s3Reed").toBool(), false);
    QCOMPARE(lines.value("s4HomeEnd").toBool(), true);
    QCOMPARE(lines.value("s5ForwardEnd").toBool(), false);
    // The start row was written without the sun's angles, and they come back as null, not as 0,
    // which would be a real altitude.
    QVERIFY(first.value("sunAltitudeDeg").isNull());

    const QJsonObject second = rows.at(1).toObject();
    QVERIFY(second.value("targetAngleDeg").isNull());
    QCOMPARE(second.value("sunAltitudeDeg").toDouble(), 61.25);
    QCOMPARE(second.value("sunAzimuthDeg").toDouble(), 135.5);
    QVERIFY(rows.at(2).toObject().value("lines").isNull());
}

void TestWebSnapshot::journalDayJsonOfAMissingDayIsEmpty()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder is new and empty, so the path names no file. A day without a journal is an
    // ordinary answer: found is false and error stays null.
    const QJsonObject answer =
        parsed(journalDayJson(journalDayPath(folder.path(), QDate(2024, 6, 21)), 100));
    QCOMPARE(answer.value("found").toBool(), false);
    QVERIFY(answer.value("error").isNull());
    QCOMPARE(answer.value("count").toInt(), 0);
    QCOMPARE(answer.value("truncated").toBool(), false);
    QVERIFY(answer.value("rows").toArray().isEmpty());
}

// Gives a main with a QCoreApplication, so the tests need no display. The moc file is included
// after it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestWebSnapshot)
#include "tst_websnapshot.moc"
