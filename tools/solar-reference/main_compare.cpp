// Compares the program's sun calculation with the NOAA general solar-position
// formulas over a year at a few places and prints the largest differences of
// each result, with the day and clock time where each occurs.
//
//   solar-reference [--year YYYY] [--step MINUTES]
//
// or prints both sides' sun for one clock time at one place, the clock's
// offset from universal time given as numbers:
//
//   solar-reference --at 2027-03-28T12:00 --lat 52.52 --lon 13.40 --offset +02:00
//
// Each place keeps one zone and daylight-saving offset all year; both sides
// read the same clock time. The declination and the equation of time are
// compared at the day's solar noon (the program gives one value a day), sunrise
// and sunset on every day both say the sun rises and sets, the altitude, the
// azimuth and the target angle at every step of the clock while the sun is up.

#include "noaasun.h"

#include "solar/calculationinput.h"
#include "solar/guneskonumu.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A place as the main window's fields give it, and the offset of its clock
// from universal time written out apart: the program's side reads the zone
// item as the window reads it, NOAA's takes the minutes, so an item read
// wrongly shows as a difference of the whole error.
struct Place
{
    const char* name;
    double latitude;
    double longitude;
    const char* zoneItem;
    const char* daylightSaving;
    int clockMinutes; // the clock's minutes east of universal time, daylight saving included
};

constexpr Place kPlaces[] = {
    {"Ankara", 39.93, 32.86, "+02", "1", 180},
    {"Sydney", -33.87, 151.21, "+10", "0", 600},
    {"Delhi", 28.61, 77.21, "+05:30", "0", 330},
    {"Kathmandu", 27.72, 85.32, "+05:45", "0", 345},
    {"St. John's", 47.56, -52.71, "-03:30", "0", -210},
    {"Taiohae", -8.91, -140.10, "-09:30", "0", -570},
};

// The largest difference seen of one result, and where.
struct Largest
{
    const char* what;
    const char* unit;
    double value = 0;
    QDate date{};
    int clockMinute = -1; // -1: a value of the whole day

    void see(double difference, QDate on, int minute)
    {
        if (std::fabs(difference) <= std::fabs(value))
            return;
        value = difference;
        date = on;
        clockMinute = minute;
    }
};

// The clock's hours on the program's side for universal minutes of the day.
double clockHours(double universalMinutes, const Place& place)
{
    return (universalMinutes + place.clockMinutes) / 60;
}

double angleBetween(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// The calculation's input as the main window's command makes it from the
// fields; the clock time keeps its fraction of a second, as the noon needs.
gunesgirdisi inputAt(QDate date, double clockHoursOfDay, const Place& place)
{
    gunesgirdisi g = calculationInput({date, QString::fromUtf8(place.zoneItem),
                                       QString::number(place.longitude, 'f', 2),
                                       QString::number(place.latitude, 'f', 2),
                                       QString::fromUtf8(place.daylightSaving), QTime(0, 0)});
    g.saat = clockHoursOfDay;
    return g;
}

void compare(const Place& place, int year, int step)
{
    Largest declination{"declination", "deg"};
    Largest equationOfTime{"equation of time", "min"};
    Largest sunrise{"sunrise", "min"};
    Largest sunset{"sunset", "min"};
    Largest altitude{"altitude, sun up", "deg"};
    Largest azimuth{"azimuth, sun up", "deg"};
    Largest target{"target angle, sun up", "deg"};
    int samples = 0;

    for (QDate date(year, 1, 1); date.year() == year; date = date.addDays(1)) {
        const noaa::Day day{year, date.dayOfYear()};
        const double offsetMinutes = place.clockMinutes;

        const double noon = noaa::solarNoon(day, place.longitude);
        const double noonYear = noaa::fractionalYear(day, noon);
        const gunessonucu ofDay = guneskonumu(inputAt(date, clockHours(noon, place), place));
        declination.see(static_cast<double>(ofDay.deklinasyon) - noaa::declination(noonYear), date,
                        -1);
        equationOfTime.see(
            static_cast<double>(ofDay.eqoftime) * 60 - noaa::equationOfTime(noonYear), date, -1);

        const noaa::RiseAndSet rs = noaa::riseAndSet(day, place.latitude, place.longitude);
        const bool bothRiseAndSet =
            rs.daylight == noaa::Daylight::risesAndSets && ofDay.durum == Durum::normal;
        if (bothRiseAndSet) {
            sunrise.see(static_cast<double>(ofDay.dogus) * 60 - (rs.sunrise + offsetMinutes), date,
                        -1);
            sunset.see(static_cast<double>(ofDay.batis) * 60 - (rs.sunset + offsetMinutes), date,
                       -1);
        }

        for (int minute = 0; minute < 24 * 60; minute += step) {
            const double universal = minute - offsetMinutes;
            const noaa::Position sun =
                noaa::position(day, universal, place.latitude, place.longitude);
            if (sun.altitude <= 0)
                continue;
            ++samples;
            const gunessonucu r = guneskonumu(inputAt(date, minute / 60.0, place));
            altitude.see(static_cast<double>(r.yukseklik) - sun.altitude, date, minute);
            azimuth.see(angleBetween(static_cast<double>(r.azimuth), sun.azimuth), date, minute);
            if (bothRiseAndSet && r.durum == Durum::normal) {
                // 0 at sunrise, 90 at solar noon, 180 at sunset, over the hour angle.
                const double noaaTarget = 90 + 90 * sun.hourAngle / rs.sunriseHourAngle;
                target.see(static_cast<double>(r.hedefaci) - noaaTarget, date, minute);
            }
        }
    }

    std::printf("%s (%.2f, %.2f, zone %s, daylight saving %s), %d samples with the sun up:\n",
                place.name, place.latitude, place.longitude, place.zoneItem, place.daylightSaving,
                samples);
    for (const Largest* l :
         {&declination, &equationOfTime, &sunrise, &sunset, &altitude, &azimuth, &target}) {
        std::string when = l->date.toString(Qt::ISODate).toStdString();
        if (l->clockMinute >= 0) {
            char clock[24];
            std::snprintf(clock, sizeof clock, " %02d:%02d", l->clockMinute / 60,
                          l->clockMinute % 60);
            when += clock;
        }
        std::printf("  %-22s %+8.3f %-3s  %s\n", l->what, l->value, l->unit, when.c_str());
    }
}

int usage()
{
    std::fputs("usage: solar-reference [--year YYYY] [--step MINUTES]\n"
               "       solar-reference --at YYYY-MM-DDTHH:MM[:SS] --lat DEGREES --lon DEGREES\n"
               "                       --offset +HH:MM\n",
               stderr);
    return 2;
}

// "+02:00", "-03:30": minutes east of universal time, read here apart from
// the program's own reader, so that a fault of that one shows against this.
bool offsetMinutes(const char* text, int& minutes)
{
    int hours = 0;
    int part = 0;
    char sign = 0;
    char rest = 0;
    if (std::sscanf(text, "%c%2d:%2d%c", &sign, &hours, &part, &rest) != 3 ||
        (sign != '+' && sign != '-') || part >= 60)
        return false;
    minutes = (sign == '-' ? -1 : 1) * (hours * 60 + part);
    return true;
}

bool degrees(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(value);
}

// One clock time at one place: the program's calculation with the offset
// given as numbers, and NOAA's sun at the same instant.
int at(const char* when, double latitude, double longitude, int clockMinutes)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate);
    if (!local.isValid())
        return usage();
    gunesgirdisi g;
    g.tarih = local.date();
    g.saat = local.time().msecsSinceStartOfDay() / 3600000.0L;
    g.saatdilimi = clockMinutes / 60.0L;
    g.gunisigi = 0;
    g.enlem = latitude;
    g.boylam = longitude;
    const gunessonucu r = guneskonumu(g);
    const noaa::Day day{local.date().year(), local.date().dayOfYear()};
    const double universal = local.time().msecsSinceStartOfDay() / 60000.0 - clockMinutes;
    const noaa::Position sun = noaa::position(day, universal, latitude, longitude);
    const noaa::RiseAndSet rs = noaa::riseAndSet(day, latitude, longitude);
    std::printf("program altitude %.3f\nprogram azimuth %.3f\nprogram target %.3f\n",
                static_cast<double>(r.yukseklik), static_cast<double>(r.azimuth),
                static_cast<double>(r.hedefaci));
    std::printf("noaa altitude %.3f\nnoaa azimuth %.3f\n", sun.altitude, sun.azimuth);
    if (rs.daylight == noaa::Daylight::risesAndSets)
        std::printf("noaa target %.3f\n", 90 + 90 * sun.hourAngle / rs.sunriseHourAngle);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // The fields' numbers are written with a point, and read so.
    QLocale::setDefault(QLocale::c());
    if (argc == 9 && std::strcmp(argv[1], "--at") == 0 && std::strcmp(argv[3], "--lat") == 0 &&
        std::strcmp(argv[5], "--lon") == 0 && std::strcmp(argv[7], "--offset") == 0) {
        double latitude = 0;
        double longitude = 0;
        int minutes = 0;
        if (!degrees(argv[4], latitude) || !degrees(argv[6], longitude) ||
            !offsetMinutes(argv[8], minutes))
            return usage();
        return at(argv[2], latitude, longitude, minutes);
    }
    int year = 2026;
    int step = 20;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc)
            return usage();
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        if (*end != '\0')
            return usage();
        if (std::strcmp(argv[i], "--year") == 0 && value >= 1900 && value <= 2100)
            year = static_cast<int>(value);
        else if (std::strcmp(argv[i], "--step") == 0 && value >= 1 && value <= 1440)
            step = static_cast<int>(value);
        else
            return usage();
        ++i;
    }
    std::printf("The program's sun against the NOAA general formulas, %d, every %d minutes;\n"
                "each figure is the program's value less NOAA's.\n\n",
                year, step);
    for (const Place& place : kPlaces)
        compare(place, year, step);
    return 0;
}
