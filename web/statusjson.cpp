/*
 * Turns one tracker snapshot into the compact JSON bytes of the status answer. statusJson lays out
 * the top-level object and hands the runs, lines, sun and place to helpers, which build the nested
 * objects; an absent sun, place or target becomes null, so its key is still there. The functions
 * keep no state and read only their arguments, so the snapshot must stay unchanged for the length
 * of the call.
 */
#include "web/statusjson.h"

#include "toolkit/zoneoffset.h"
#include "web/trackersnapshot.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>
#include <cmath>

namespace {

QString dayWord(Durum durum)
{
    // No default case: normal leaves the switch for the last return, which also answers for a
    // value outside the enumerators.
    switch (durum) {
    case Durum::normal:
        break;
    case Durum::batmaz:
        return QStringLiteral("never-sets");
    case Durum::dogmaz:
        return QStringLiteral("never-rises");
    }
    return QStringLiteral("normal");
}

// Clock hours of the day as "05:34". The hours hold whole minutes (the
// fields' minutes cut down), so the nearest minute is the one meant.
QString clockText(double hours)
{
    constexpr long long kDay = 24 * 60;
    // Rounds first, then wraps into 0 to 1439. 23.995 h gives 1439.7, so 1440, which wraps to
    // "00:00" and not "24:00". The remainder keeps its sign in C++, hence the added day: -0.25 h
    // gives -15, then 1425, "23:45".
    const long long minutes = ((std::llround(hours * 60.0) % kDay) + kDay) % kDay;
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// With its offset from universal time whatever the clock's own spec (a
// local time's is the system zone's at that moment), written as the journal
// writes offsets: "+00:00", never "Z".
QJsonValue clockJson(const QDateTime& clock)
{
    // An invalid clock formats as an empty string, which would leave a bare offset as the value.
    if (!clock.isValid())
        return QJsonValue::Null;
    // The offset comes in seconds: +03:00 is 10800, passed on as 180 minutes.
    return clock.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           offsetText(clock.offsetFromUtc() / 60);
}

QJsonValue sunJson(const std::optional<SnapshotSun>& sun)
{
    if (!sun)
        return QJsonValue::Null;
    // Without a sunrise and sunset the two hours mean nothing and become null, while the angles
    // are still given. The QJsonValue wraps below are needed because a QString and the Null
    // enumerator share no common type.
    const bool risesAndSets = sun->durum == Durum::normal;
    return QJsonObject{
        {QStringLiteral("altitudeDeg"), degreesJson(sun->altitude)},
        {QStringLiteral("azimuthDeg"), degreesJson(sun->azimuth)},
        {QStringLiteral("day"), dayWord(sun->durum)},
        {QStringLiteral("sunrise"),
         risesAndSets ? QJsonValue(clockText(sun->sunrise)) : QJsonValue::Null},
        {QStringLiteral("sunset"),
         risesAndSets ? QJsonValue(clockText(sun->sunset)) : QJsonValue::Null},
    };
}

QJsonValue placeJson(const std::optional<JournalPlace>& place)
{
    if (!place)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("name"), place->name},
        {QStringLiteral("latitudeDeg"), place->latitude},
        {QStringLiteral("longitudeDeg"), place->longitude},
        {QStringLiteral("zoneOffsetMin"), place->zoneMinutes},
        {QStringLiteral("daylightSavingMin"), place->daylightSavingMinutes},
        {QStringLiteral("zoneName"),
         place->zoneName.isEmpty() ? QJsonValue::Null : QJsonValue(place->zoneName)},
    };
}

// Takes the whole snapshot because homingForAutomaticRun lies outside its runs. The publisher sets
// that flag only together with resetting.
QJsonObject runsJson(const TrackerSnapshot& snapshot)
{
    const RunSnapshot& runs = snapshot.runs;
    return QJsonObject{
        {QStringLiteral("manual"), manualRunWord(runs.manual)},
        {QStringLiteral("automatic"), automaticRunWord(runs.automatic)},
        {QStringLiteral("resetting"), runs.resetting},
        {QStringLiteral("nightReturn"), runs.nightReturn},
        {QStringLiteral("homingForAutomaticRun"), snapshot.homingForAutomaticRun},
        {QStringLiteral("automaticForwardMove"), runs.forwardMove},
        {QStringLiteral("jogging"), runs.jogging},
        {QStringLiteral("portFailureHeld"), runs.portFailureHeld},
        {QStringLiteral("bothDrivesOn"), runs.bothDrivesOn},
    };
}

} // namespace

QString manualRunWord(ManualRunState state)
{
    switch (state) {
    case ManualRunState::Idle:
        break;
    case ManualRunState::Forward:
        return QStringLiteral("forward");
    case ManualRunState::Backward:
        return QStringLiteral("backward");
    case ManualRunState::TakenOverByReset:
        return QStringLiteral("taken-over");
    }
    return QStringLiteral("idle");
}

QString automaticRunWord(AutomaticRunState state)
{
    switch (state) {
    case AutomaticRunState::Idle:
        break;
    case AutomaticRunState::Running:
        return QStringLiteral("running");
    case AutomaticRunState::Halted:
        return QStringLiteral("halted");
    case AutomaticRunState::WaitingForMorning:
        return QStringLiteral("waiting-for-morning");
    }
    return QStringLiteral("idle");
}

QJsonObject linesJson(char d0, char d1, char s3, char s4, char s5)
{
    // Any character other than '1' reads as false, not just '0'.
    return QJsonObject{
        {QStringLiteral("d0"), d0 == '1'},           {QStringLiteral("d1"), d1 == '1'},
        {QStringLiteral("s3Reed"), s3 == '1'},       {QStringLiteral("s4HomeEnd"), s4 == '1'},
        {QStringLiteral("s5ForwardEnd"), s5 == '1'},
    };
}

QJsonValue degreesJson(double degrees)
{
    // Halves round away from zero: 12.3456 becomes 12345.6, then 12346, then 12.346. A NaN or
    // infinity passes through, and Qt writes it as null.
    return std::round(degrees * 1000.0) / 1000.0;
}

QByteArray statusJson(const TrackerSnapshot& snapshot)
{
    const LineSnapshot& lines = snapshot.runs.lines;
    QJsonArray reports;
    for (const QString& text : snapshot.heldReports)
        reports.append(text);
    // QJsonObject sorts its keys, so the order here is not the order sent. The duration cast
    // truncates: 1,999,999 ns is 1 ms.
    const QJsonObject status{
        {QStringLiteral("sequence"), qint64(snapshot.sequence)},
        {QStringLiteral("takenAtMs"),
         qint64(std::chrono::duration_cast<std::chrono::milliseconds>(snapshot.takenAt).count())},
        {QStringLiteral("programClock"), clockJson(snapshot.programClock)},
        {QStringLiteral("motorAngleDeg"), degreesJson(snapshot.motorAngle)},
        {QStringLiteral("targetAngleDeg"),
         snapshot.target ? degreesJson(*snapshot.target) : QJsonValue::Null},
        {QStringLiteral("runs"), runsJson(snapshot)},
        {QStringLiteral("lines"), linesJson(lines.d0, lines.d1, lines.s3, lines.s4, lines.s5)},
        {QStringLiteral("sun"), sunJson(snapshot.sun)},
        {QStringLiteral("place"), placeJson(snapshot.place)},
        {QStringLiteral("statusReport"), snapshot.shownReport},
        {QStringLiteral("reports"), reports},
    };
    return QJsonDocument(status).toJson(QJsonDocument::Compact);
}
