#pragma once

#include "solar/guneskonumu.h"
#include "toolkit/numbers.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTime>

#include <chrono>
#include <optional>

// The simulated day in Ankara on the longest day, as the desktop program and
// the service both run it: its clock, its place, the motor, and the state
// log's lines judged against the sun computed for each logged moment.

// Builds with AddressSanitizer run every tick several times slower.
inline constexpr bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// The target moves 12 degrees an hour of program time: at 1200 times real
// time that is 4 degrees a second, and the 8 degrees a second motor catches up
// at twice that speed, with a reed change every 11 ms, two forward ticks
// apart. Slower builds slow both by the same factor, so the panel keeps the
// same lead over the sun and their slower ticks still see every reed change.
inline constexpr double kSlowdown = sanitized() ? 2.5 : 1.0;
inline constexpr double kMotorSpeed = 8.0 / kSlowdown; // degrees per second
inline constexpr double kClockRate = 1200.0 / kSlowdown;
inline const QString kDayStart = QStringLiteral("2026-06-21T04:00:00");

// The day takes about 66 s at full speed (49 s to sunset, 16.5 s home), and
// as many times that as the build is slowed; a day not over by then has gone
// wrong.
inline constexpr std::chrono::milliseconds kDayDeadline{
    static_cast<long long>(100'000 * kSlowdown)};

// Ankara, as typed into the latitude and longitude fields (with the point
// turned into the locale's decimal separator); the zone +02 and daylight
// saving 1 are the window's own start values.
inline const QString kLatitude = QStringLiteral("39.93");
inline const QString kLongitude = QStringLiteral("32.86");
inline const QString kZone = QStringLiteral("+02");
inline const QString kDaylightSaving = QStringLiteral("1");
inline constexpr int kZoneHours = 2;
inline constexpr int kDaylightSavingHours = 1;

inline constexpr long double kHomeAngle = 24.0L;
inline constexpr long double kTolerance = 2.0L; // the settings window's hassasiyet at start
// How far the panel may fall behind the target beyond the tolerance: what the
// target moves on while a drive gets going, and the part of a half step by
// which the panel may stand short of the angle it counted.
inline constexpr long double kLagAllowance = 0.5L;
// How far past the target the panel may stop: one step. The reed change that
// brings the count to the target comes up to half a step past it, and the
// motor runs on until the tick that sees it.
inline constexpr long double kStepAngle = 0.17625L;
// What one reed change adds to the motor angle: half of the single-precision
// step angle, taken in extended precision.
inline constexpr long double kHalfStepCounted = static_cast<long double>(0.17625F) / 2;
// Past sunset the next automatic tick sends the panel home; on a loaded
// machine that may be some program time later.
inline constexpr int kReturnWithinSeconds = 30 * 60;
// The motor watch the day runs with, as `--motor-watch 1` sets it: it must
// never take the sound motor's run for a stall.
inline const QString kMotorWatchSeconds = QStringLiteral("1");
inline constexpr std::chrono::seconds kMotorWatch{1};

inline QString typed(const QString& number)
{
    return QString(number).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// The sun as the program works it out for Ankara at a moment of its clock.
inline gunessonucu sunAt(const QDateTime& when)
{
    gunesgirdisi girdi;
    girdi.tarih = when.date();
    girdi.saat = zenitra::hoursOf(when.time());
    girdi.saatdilimi = kZoneHours;
    girdi.gunisigi = kDaylightSavingHours;
    girdi.enlem = zenitra::textToFloat(typed(kLatitude));
    girdi.boylam = zenitra::textToFloat(typed(kLongitude));
    return guneskonumu(girdi);
}

// Sunset as the sunset field shows it, to the minute: the program's daylight
// window ends there.
inline QTime shownSunset(const QDate& day)
{
    const long double batis = sunAt(QDateTime(day, QTime(12, 0))).batis;
    return zenitra::textToClockTime(zenitra::formatClockTime(batis));
}

// One line of the simulated tracker's state log.
struct StateLine
{
    QString text;
    QDateTime clock;
    long double angle = 0;
    bool d0 = false;
    bool d1 = false;
    bool s3 = false;
    bool s4 = false;
    bool s5 = false;
};

inline std::optional<StateLine> parseStateLine(const QString& text)
{
    static const QRegularExpression format(
        QStringLiteral("^t=\\S+ clock=(\\S+) angle=(\\S+) d0=([01]) d1=([01]) s3=([01]) "
                       "s4=([01]) s5=([01]) byte=\\d+ hb=[01] power=[01]$"));
    const QRegularExpressionMatch match = format.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    StateLine line;
    line.text = text;
    line.clock = QDateTime::fromString(match.captured(1), Qt::ISODate);
    bool angleRead = false;
    line.angle = match.captured(2).toDouble(&angleRead);
    if (!line.clock.isValid() || !angleRead)
        return std::nullopt;
    const auto on = [&match](int field) { return match.captured(field) == QLatin1String("1"); };
    line.d0 = on(3);
    line.d1 = on(4);
    line.s3 = on(5);
    line.s4 = on(6);
    line.s5 = on(7);
    return line;
}

// The log as written; a line that does not read is kept in `unreadable`.
inline QList<StateLine> readDayLog(const QString& path, QStringList& unreadable)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<StateLine> lines;
    for (const QString& text :
         QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (std::optional<StateLine> line = parseStateLine(text))
            lines.append(*line);
        else
            unreadable.append(text);
    }
    return lines;
}

inline QString lastLineOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(no state log)");
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QStringLiteral("(empty state log)") : lines.last();
}

// The moments of the day in the log, as line indexes (-1: never).
struct DayEvents
{
    qsizetype trackingFrom = -1; // the target first lies past home plus the tolerance
    qsizetype forwardEnd = -1;   // the forward end switch first closes
    qsizetype returnFrom = -1;   // the backward drive first goes on
    qsizetype homeAgain = -1;    // then the backward end switch closes
    int reedChanges = 0;         // level changes of the reed line before forwardEnd
};

inline DayEvents eventsOf(const QList<StateLine>& log)
{
    DayEvents events;
    for (qsizetype i = 0; i < log.size(); ++i) {
        const StateLine& line = log[i];
        if (events.trackingFrom < 0 && sunAt(line.clock).hedefaci > kHomeAngle + kTolerance)
            events.trackingFrom = i;
        if (events.forwardEnd < 0 && line.s5)
            events.forwardEnd = i;
        if (events.forwardEnd < 0 && i > 0 && line.s3 != log[i - 1].s3)
            ++events.reedChanges;
        if (events.returnFrom < 0 && line.d1)
            events.returnFrom = i;
        if (events.returnFrom >= 0 && events.homeAgain < 0 && line.s4)
            events.homeAgain = i;
    }
    return events;
}

inline QString describe(const StateLine& line)
{
    return QStringLiteral("%1 (target %2)")
        .arg(line.text, QString::number(double(sunAt(line.clock).hedefaci), 'f', 4));
}

// The first of the lines [from, to) that `fault` finds wrong, as its verdict
// and the line with the target at its moment; empty when none is.
template <typename Judge>
inline QString firstFault(const QList<StateLine>& log, qsizetype from, qsizetype to, Judge fault)
{
    for (qsizetype i = from; i < to; ++i) {
        const QString verdict = fault(log[i]);
        if (!verdict.isEmpty())
            return verdict + QStringLiteral(": ") + describe(log[i]);
    }
    return {};
}

// The simulator's true angle at a moment of the program clock: the last
// state-log line at or before it, where nothing drives.
inline std::optional<long double> trueAngleAt(const QList<StateLine>& log, const QDateTime& when)
{
    std::optional<long double> angle;
    for (const StateLine& line : log) {
        if (line.clock > when)
            break;
        angle = line.d0 || line.d1 ? std::nullopt : std::optional(line.angle);
    }
    return angle;
}
