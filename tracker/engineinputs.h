#pragma once

#include "journal/journalrow.h"
#include "solar/sunfeed.h"
#include "tracker/trackerengine.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class Clock;
class StatusReports;

// What the engine reads, held as values on the engine's side, so that no tick
// reads a window. The windows hand over what the operator typed and what
// "Hesapla" and "Girdileri Al" took; automatic run's tick takes the clock and
// calculates from the sun feed itself, for the place its button took.
class EngineInputs : public TrackerInputs
{
public:
    // `sunMessages` is the cause under which automatic run's calculation
    // reports a sun that never sets or never rises, as the window's does.
    EngineInputs(const Clock& clock, StatusReports& reports, const void* sunMessages);

    // The fields as the windows hand them over.
    void setTargetText(const QString& text) { target_ = text; }
    void setSunriseText(const QString& text) { sunrise_ = text; }
    void setSunsetText(const QString& text) { sunset_ = text; }
    void setClock(QDate date, QTime time);
    void setTolerance(int degrees) { tolerance_ = degrees; }
    // The place a calculation or a run's button took: its name in the places
    // list (or what the combo shows) and its values, or, where the fields do
    // not convert, why not (automatic run's tick reports it as the window's
    // calculation did).
    void setPlace(const QString& name, const SunPlace& place);
    void setPlaceError(const QString& name, const QString& why);

    QString targetText() const override { return target_; }
    QString sunriseText() const override { return sunrise_; }
    QString sunsetText() const override { return sunset_; }
    QTime clockTime() const override { return time_; }
    int tolerance() const override { return tolerance_; }
    // Automatic run's tick: the program clock in whole seconds, and the sun
    // for it. A place that does not convert throws its reason.
    void takeInputsAndCalculate() override;

    QDate date() const { return date_; }
    const QString& placeName() const { return placeName_; }
    // The place in use; none while the fields do not convert.
    std::optional<SunPlace> place() const;
    // Why there is none: what automatic run's tick reports.
    const QString& placeError() const { return placeError_; }
    // The place in use as the journal writes it, with the offsets of its
    // latest reading, or of the program clock's present before automatic
    // run's first: a named zone's change to or from summer time shows in it.
    std::optional<JournalPlace> journalPlace() const;
    // Automatic run's latest reading: none until its first tick, and none
    // again once the operator's calculation has written the fields.
    const std::optional<SunReading>& reading() const { return feed_.reading(); }
    // Told after each tick whose reading changed, on the engine's thread.
    void setReadingWatch(std::function<void(const SunReading&)> watch)
    {
        readingWatch_ = std::move(watch);
    }

private:
    const Clock& clock_;
    StatusReports& reports_;
    const void* sunMessages_;
    SunFeed feed_;
    QString target_ = QStringLiteral("0");
    QString sunrise_;
    QString sunset_;
    QDate date_;
    QTime time_;
    int tolerance_ = 2;
    QString placeName_;
    std::optional<SunPlace> place_;
    QString placeError_;
    std::function<void(const SunReading&)> readingWatch_;
};

// The place as the journal writes it, with the offsets in use.
JournalPlace journalPlaceOf(const QString& name, const SunPlace& place, const ZoneOffsets& offsets);
