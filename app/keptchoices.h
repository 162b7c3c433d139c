#pragma once

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class Tanaf;
class Tayarf;

// The operator's choices kept from one run to the next, so that a tracker left
// alone comes back after a restart or a power cut as it was set: the place (a
// picked place's name, and the latitude and longitude when they were typed by
// hand), the zone, the daylight saving and the tolerance. They live in the
// user's QSettings file, $XDG_CONFIG_HOME/zenitra/zenitra.conf.

// The items a kept value must still be one of, as the windows hold them.
struct KeptChoiceItems
{
    QStringList places;          // the main window's place combo
    QStringList zones;           // its zone list
    QStringList daylightSavings; // its daylight-saving list
};

// A latitude and a longitude typed by hand, in this locale's spelling.
struct TypedPlace
{
    QString latitude;
    QString longitude;
};

// What a kept file holds, each value checked by itself: a value missing or
// refused stays empty, and each refusal names the value and its text
// ("saat dilimi '+77'").
struct KeptValues
{
    std::optional<QString> place;
    std::optional<TypedPlace> typedPlace;
    std::optional<QString> zone;
    std::optional<QString> daylightSaving;
    std::optional<int> tolerance;
    QStringList refusals;
    // The keys that are not the program's, or every key of a file that could
    // not be read.
    QStringList strangers;
};

// Reads the file behind `settings` into checked values. A file QSettings
// could not read (damaged, or no file at all in its place) is refused whole:
// its values may have been read out of their places.
KeptValues readKeptValues(const QSettings& settings, const KeptChoiceItems& items);

// The word for status panel 1 about the values refused, or none.
std::optional<QString> refusalWord(const KeptValues& values);

// Restores the kept choices into the windows at start-up and keeps each one the
// operator changes from then on. Only the operator's own changes are written:
// the combos' `activated`, the fields' `textEdited` and the spin's `edited`,
// which nothing set from code raises (the restore itself, or values given on
// the command line). The places file is not this class's.
class KeptChoices : public QObject
{
public:
    // Puts the kept values into the windows (a refused one leaves the window's
    // own value), says in status panel 1 what it could not use, and hands the
    // place to the engine.
    KeptChoices(Tanaf& window, Tayarf& settings);

private:
    void restore();
    void keepPlace();
    void keepTypedPlace();
    // Writes `values` (each a text, as the file holds it) and removes the
    // `removed` keys, on the disk at once.
    void keep(const QList<std::pair<QString, QString>>& values, QStringList removed = {});

    Tanaf& window_;
    Tayarf& settings_;
    QSettings file_;
    QStringList strangers_;
};
