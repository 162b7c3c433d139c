#include "tracker/engineinputs.h"

#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/statusreports.h"

EngineInputs::EngineInputs(const Clock& clock, StatusReports& reports, const void* sunMessages)
    : clock_(clock), reports_(reports), sunMessages_(sunMessages)
{
}

void EngineInputs::setClock(QDate date, QTime time)
{
    date_ = date;
    time_ = time;
}

void EngineInputs::setPlace(const QString& name, const SunPlace& place)
{
    placeName_ = name;
    place_ = place;
    placeError_.clear();
    // Automatic run's next tick calculates afresh, also in the same second:
    // the operator may have typed a target since.
    feed_ = SunFeed();
    feed_.setPlace(place);
}

void EngineInputs::setPlaceError(const QString& name, const QString& why)
{
    placeName_ = name;
    place_.reset();
    placeError_ = why;
}

std::optional<SunPlace> EngineInputs::place() const
{
    return place_;
}

void EngineInputs::takeInputsAndCalculate()
{
    // The pickers show whole seconds and every reader of them drops the rest.
    const QDateTime now = clock_.now();
    date_ = now.date();
    time_ = QTime(now.time().hour(), now.time().minute(), now.time().second());
    if (!place_)
        throw zenitra::HandlerError(placeError_);
    // The feed cuts the moment to whole seconds itself.
    const bool changed = feed_.update(now);
    const SunReading& reading = *feed_.reading();
    // Each tick reports in status panel 1, never in a box that would stop its
    // timer; the report stays until a calculation finds a sunrise and a
    // sunset. The journal counts the ticks it held.
    if (reading.results.durum == Durum::normal)
        reports_.clear(sunMessages_);
    else
        reports_.raise(sunMessages_, QString::fromUtf8(sunMessageText(reading.results.durum)));
    if (!changed)
        return;
    sunrise_ = reading.texts.dogusedit;
    sunset_ = reading.texts.batisedit;
    target_ = reading.texts.saataciedit;
    if (readingWatch_)
        readingWatch_(reading);
}

std::optional<JournalPlace> EngineInputs::journalPlace() const
{
    if (!place_)
        return std::nullopt;
    const ZoneOffsets offsets =
        feed_.reading() ? feed_.reading()->offsets : place_->offsetsAt(clock_.now());
    return journalPlaceOf(placeName_, *place_, offsets);
}

JournalPlace journalPlaceOf(const QString& name, const SunPlace& place, const ZoneOffsets& offsets)
{
    JournalPlace row;
    row.name = name;
    row.latitude = double(place.latitude);
    row.longitude = double(place.longitude);
    row.zoneMinutes = offsets.zoneMinutes;
    row.daylightSavingMinutes = offsets.daylightSavingMinutes;
    row.zoneName = QString::fromLatin1(place.zoneId);
    return row;
}
