#pragma once

#include "solar/sunfeed.h"

#include <QString>
#include <QTimeZone>

#include <optional>

struct ServiceConfig;

// The place the service tracks, as automatic run takes it: its name (the
// places file's, or the latitude and longitude) and its values.
struct ServicePlace
{
    QString name;
    SunPlace place;
};

// Either the place or why there is none, in one line: a name the places
// file does not hold, a file that cannot be read. A zone left out is the
// program clock's (`clockZone`), with its own summer time unless a daylight
// saving is given; an offset without a daylight saving has none.
struct ServicePlaceResult
{
    std::optional<ServicePlace> place;
    QString error;
};

ServicePlaceResult servicePlaceOf(const ServiceConfig& config, const QTimeZone& clockZone);
