#pragma once

#include <QDate>

// The sun's position for one date, clock time, zone and place: the equation of
// time, solar noon, declination, altitude and azimuth, the noon altitude,
// sunrise and sunset with their azimuths, and the panel's target angle (0 at
// sunrise, 90 at solar noon, 180 at sunset). Every real is a long double.

// What the calculation is asked.
struct gunesgirdisi
{
    QDate tarih;                // calendar date
    long double saat = 0;       // clock time of day T, hours (whole seconds)
    long double saatdilimi = 0; // zone Z, hours east of universal time (+5.5 for +05:30)
    long double gunisigi = 0;   // daylight saving D: hours the clock runs ahead of zone time
    long double enlem = 0;      // latitude, degrees, north positive
    long double boylam = 0;     // longitude, degrees, east positive
};

// Whether the sun rises and sets on that day.
enum class Durum
{
    normal, // it rises and sets
    batmaz, // it never sets (midnight sun)
    dogmaz  // it never rises (polar night)
};

// "normal", "batmaz" or "dogmaz".
const char* durumName(Durum durum);

// What it answers. Every field is finite for every finite input; see
// guneskonumu.cpp for the values of the sunrise fields on days the sun never
// sets or never rises.
struct gunessonucu
{
    long double eqoftime = 0;       // equation of time E, hours
    long double gunortasi = 0;      // solar noon, clock hours, may be 24 or more
    long double deklinasyon = 0;    // declination, degrees
    long double yukseklik = 0;      // altitude at T, degrees
    long double azimuth = 0;        // azimuth at T, degrees from north, clockwise, [0, 360)
    long double ogleyuksekligi = 0; // altitude at solar noon, degrees
    Durum durum = Durum::normal;
    long double dogus = 0;        // sunrise, clock hours (not wrapped into 0 to 24)
    long double batis = 0;        // sunset, clock hours (not wrapped into 0 to 24)
    long double dogusazimuth = 0; // sunrise azimuth, degrees
    long double batisazimuth = 0; // sunset azimuth, 360 - dogusazimuth
    long double hedefaci = 0;     // panel target angle, degrees
};

// Cosine and sine of degrees, with the multiplier 0.01745329251994 (not pi/180
// at full precision: the numbers the operator sees are defined with it, so
// dcos(90) is about 2.97e-13, not 0).
long double dcos(long double degrees);
long double dsin(long double degrees);
// Tangent of degrees, with pi/180 at full long double precision.
long double dtan(long double degrees);

// The calculation: pure, allocation-free, the same answer for the same input.
// It gives a finite answer for any finite input; the main window's command and
// the calculator tool ask it only for places on the globe.
gunessonucu guneskonumu(const gunesgirdisi& girdi);

// The places on the globe: latitude -90 to 90, longitude -180 to 180, both ends
// included. Beyond them the formulas still give numbers, but of no place (at
// latitude 95 the sun "never rises" while it stands 18 degrees high).
inline constexpr int kLatitudeLimit = 90;
inline constexpr int kLongitudeLimit = 180;
inline bool latitudeOnTheGlobe(long double degrees)
{
    return degrees >= -kLatitudeLimit && degrees <= kLatitudeLimit;
}
inline bool longitudeOnTheGlobe(long double degrees)
{
    return degrees >= -kLongitudeLimit && degrees <= kLongitudeLimit;
}

// The message for a sun that never sets or never rises; empty when it does both.
const char* sunMessageText(Durum durum);
