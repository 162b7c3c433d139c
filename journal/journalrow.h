#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// What happened, one name per kind of row. The names are the journal's own
// and stay as they are: files written by older versions are read by newer ones.
enum class JournalEvent
{
    ProgramStart,    // version, port, options
    Place,           // the place, zone and daylight saving in use (placeText())
    ProgramEnd,      // how it ended
    ManualStart,     // manual run toward its target
    ManualEnd,       // reached, stopped by its button, an end switch, a bad target
    ResetStart,      // the operator's reset
    NightReturn,     // automatic run's reset for the night
    ResetEnd,        // home reached, or stopped
    AutomaticStart,  // automatic run started
    AutomaticStop,   // stopped by its button or a safety act
    AutomaticHalted, // a reset stopped its timer
    WaitingForMorning,
    AutomaticResumed, // the morning came, or the reset ended
    MoveStart,        // one forward move of automatic run
    MoveEnd,
    JogStart, // the calibration jog
    JogEnd,
    ForwardEndSwitch, // the forward end switch seen closed
    BothLinesOn,      // both drive lines found on (begins)
    BothLinesOnEnd,   // ... and ends, with its tick count
    MotorWatch,
    DriveGuard,
    PortFailure,
    PortRecovered,
    SunMessage, // "Güneş asla batmayacak" and the others (begins)
    SunMessageEnd,
    TimerError, // a timer's tick failed (begins)
    TimerErrorEnd,
    Report, // any other report of status panel 1 (begins)
    ReportEnd,
    Sample, // once a minute of program clock during automatic run
};

// "program-start", "sample", ...
QByteArrayView journalEventName(JournalEvent event);
std::optional<JournalEvent> journalEventOf(QByteArrayView name);

// One row of the journal: one event.
struct JournalRow
{
    QDateTime realTime;     // the system clock, with its UTC offset
    QDateTime programClock; // the program's clock, local time
    JournalEvent event = JournalEvent::Sample;
    std::optional<double> motorAngle;
    std::optional<double> targetAngle; // none where the target text does not convert
    // The port's lines d0 d1 s3 s4 s5 as five "0"/"1", e.g. "10000" while
    // driving forward; empty when they were not read.
    QString lines;
    QString text; // the Turkish message where there is one; one line
    // Samples only.
    std::optional<double> sunAltitude;
    std::optional<double> sunAzimuth;

    bool operator==(const JournalRow&) const = default;
};

// The first line of every day file, with its line break.
QByteArray journalHeader();

// The row as one CSV line with its line break: fields quoted where they hold a
// comma or a quote, line breaks in the text written as spaces, numbers with
// a point and three decimals, times to the millisecond.
QByteArray formatJournalRow(const JournalRow& row);

// A line of a day file (without its line break) back into a row; nothing for
// the header, an empty line, a damaged or a foreign row.
std::optional<JournalRow> parseJournalRow(QByteArrayView line);

// A day's file in a journal folder: folder/YYYY-MM-DD.csv.
QString journalDayPath(const QString& folder, QDate day);

// The place row's text and its reading back, for drawing a day with the
// place it was tracked at.
struct JournalPlace
{
    QString name;
    double latitude = 0.0;
    double longitude = 0.0;
    int zoneMinutes = 0;           // minutes east of UTC
    int daylightSavingMinutes = 0; // minutes the clock runs ahead of zone time
    QString zoneName;              // the named zone the offsets came from; empty for offsets
                                   // picked by hand
    bool operator==(const JournalPlace&) const = default;
};
// "yer=ANKARA; enlem=39.9300; boylam=32.8600; saat dilimi=+02:00; yaz saati=+01:00", with
// "; bölge=Europe/Berlin" after it where a named zone gave the offsets. Rows
// of whole hours as earlier versions wrote them ("saat dilimi=2; yaz saati=1")
// read as well.
QString placeText(const JournalPlace& place);
std::optional<JournalPlace> placeOf(QStringView text);
