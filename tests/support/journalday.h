#pragma once

#include "journal/journalrow.h"
#include "solar/guneskonumu.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include "toolkit/zoneoffset.h"

#include <algorithm>
#include <cmath>

// A day of the journal as the program writes one on the simulated tracker,
// made without the program: for drawing, reading and timing a day.

// Ankara and İzmir, for a day's place and another one.
inline JournalPlace ankara()
{
    return {QStringLiteral("ANKARA"), 39.93, 32.86, 120, 60, {}};
}
inline JournalPlace izmir()
{
    return {QStringLiteral("İZMİR"), 38.42, 27.14, 120, 60, {}};
}

// The sun at `place` on `day`, `hours` of its clock after midnight.
inline gunessonucu sunAt(const JournalPlace& place, QDate day, double hours)
{
    gunesgirdisi girdi;
    girdi.tarih = day;
    girdi.saat = hours;
    girdi.saatdilimi = hoursOfMinutes(place.zoneMinutes);
    girdi.gunisigi = hoursOfMinutes(place.daylightSavingMinutes);
    girdi.enlem = place.latitude;
    girdi.boylam = place.longitude;
    return guneskonumu(girdi);
}

// A number as the file keeps it, to the thousandth.
inline double keptInFile(double value)
{
    return std::round(value * 1000.0) / 1000.0;
}

inline JournalRow journalRowAt(QDate day, QTime time, JournalEvent event,
                               std::optional<double> motor, QString text = {})
{
    JournalRow row;
    row.programClock = QDateTime(day, time);
    row.realTime = QDateTime(day, time, QTimeZone(3 * 3600));
    row.event = event;
    if (motor)
        row.motorAngle = keptInFile(*motor);
    row.lines = QStringLiteral("00000");
    row.text = std::move(text);
    return row;
}

// The rows of a day of automatic run at `place`: the program's start and its
// place row at 04:00, automatic run from sunrise, a sample every minute while
// the sun is up (`wholeDay`: every minute of the day) with the panel a little
// behind the target and a forward move every ten minutes, both drive lines
// found on at 12:00, the forward end switch half an hour before sunset, the
// night return, the halt and home at sunset, the program's end at 23:00.
inline QList<JournalRow> simulatedJournalDay(QDate day, const JournalPlace& place,
                                             bool wholeDay = false)
{
    const gunessonucu noon = sunAt(place, day, 12.0);
    const int sunrise = int(std::ceil(double(noon.dogus) * 60));
    const int sunset = int(std::floor(double(noon.batis) * 60));
    const auto at = [](int minute) { return QTime(minute / 60, minute % 60); };

    QList<JournalRow> rows;
    rows.append(journalRowAt(day, QTime(4, 0), JournalEvent::ProgramStart, 24.0,
                             QStringLiteral("Zenitra 0.1.0; port: benzetim; seçenekler: ")));
    rows.append(journalRowAt(day, QTime(4, 0), JournalEvent::Place, 24.0, placeText(place)));
    double motor = 24.0;
    const int first = wholeDay ? 0 : sunrise;
    const int last = wholeDay ? 24 * 60 - 1 : sunset;
    for (int minute = first; minute <= last; ++minute) {
        const gunessonucu sun = sunAt(place, day, minute / 60.0);
        const double target = std::clamp(double(sun.hedefaci), 24.0, 156.0);
        if (minute == sunrise)
            rows.append(journalRowAt(day, at(minute), JournalEvent::AutomaticStart, motor));
        if (minute == 12 * 60)
            rows.append(journalRowAt(day, at(minute), JournalEvent::BothLinesOn, motor,
                                     QStringLiteral("İki sürüş hattı birden açık bulundu")));
        if (minute == sunset - 30)
            rows.append(journalRowAt(day, at(minute), JournalEvent::ForwardEndSwitch, 156.0));
        if (minute % 10 == 0 && minute > sunrise && minute < sunset && target > motor) {
            rows.append(journalRowAt(day, at(minute), JournalEvent::MoveStart, motor));
            motor = target;
            rows.append(journalRowAt(day, at(minute), JournalEvent::MoveEnd, motor));
        }
        JournalRow sample = journalRowAt(day, at(minute), JournalEvent::Sample, motor);
        sample.targetAngle = keptInFile(double(sun.hedefaci));
        sample.sunAltitude = keptInFile(double(sun.yukseklik));
        sample.sunAzimuth = keptInFile(double(sun.azimuth));
        rows.append(sample);
        if (minute == sunset) {
            rows.append(journalRowAt(day, at(minute), JournalEvent::NightReturn, motor,
                                     QStringLiteral("Gece: panel eve dönüyor")));
            rows.append(journalRowAt(day, at(minute), JournalEvent::AutomaticHalted, motor));
            motor = 24.0;
            rows.append(journalRowAt(day, at(minute + 1), JournalEvent::ResetEnd, motor));
        }
    }
    rows.append(journalRowAt(day, QTime(23, 0), JournalEvent::ProgramEnd, motor,
                             QStringLiteral("kapatıldı")));
    // In the file's order, by the clock.
    std::stable_sort(rows.begin(), rows.end(), [](const JournalRow& a, const JournalRow& b) {
        return a.programClock < b.programClock;
    });
    return rows;
}

// The bytes of a day file holding `rows`, header first.
inline QByteArray journalBytes(const QList<JournalRow>& rows)
{
    QByteArray bytes = journalHeader();
    for (const JournalRow& row : rows)
        bytes += formatJournalRow(row);
    return bytes;
}

inline bool writeFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
