#pragma once

#include "journal/journalrow.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

// Rows of the journal's own tests, on a summer day of the program clock.

inline QDate summerDay()
{
    return QDate(2026, 6, 21);
}

// A row at that moment, the system clock at UTC+3: a sample with the sun's
// angles, another event with a Turkish text.
inline JournalRow rowAt(const QDateTime& programClock, double motorAngle,
                        JournalEvent event = JournalEvent::Sample)
{
    JournalRow row;
    row.realTime = QDateTime(programClock.date(), programClock.time(), QTimeZone(3 * 3600));
    row.programClock = programClock;
    row.event = event;
    row.motorAngle = motorAngle;
    row.targetAngle = motorAngle + 0.5;
    row.lines = QStringLiteral("00000");
    if (event == JournalEvent::Sample) {
        row.sunAltitude = 40.25;
        row.sunAzimuth = 181.5;
    } else {
        row.text = QStringLiteral("Güneş asla doğmayacak, kutup gecesi");
    }
    return row;
}

inline JournalRow rowAt(QTime time, double motorAngle, JournalEvent event = JournalEvent::Sample)
{
    return rowAt(QDateTime(summerDay(), time, Qt::LocalTime), motorAngle, event);
}
