#pragma once
// Temporary stand-in until the calculation lands.
#include <QDate>

struct gunesgirdisi
{
    QDate tarih;
    long double saat;
    int saatdilimi;
    int gunisigi;
    long double enlem;
    long double boylam;
};

enum class Durum
{
    normal,
    batmaz,
    dogmaz
};

struct gunessonucu
{
    long double eqoftime, gunortasi, deklinasyon, yukseklik, azimuth, ogleyuksekligi;
    Durum durum;
    long double dogus, batis, dogusazimuth, batisazimuth, hedefaci;
};

gunessonucu guneskonumu(const gunesgirdisi& girdi);
