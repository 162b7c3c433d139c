#include "app/startplace.h"

#include "app/Unit1.h"
#include "app/commandline.h"
#include "port/services.h"
#include "settings/placeline.h"
#include "solar/calculationinput.h"
#include "solar/sunfeed.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/zoneoffset.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

// The first item of the list whose value is `wanted`; -1 for none. An item
// that holds no such value (a word) is passed over.
int indexOfValue(const QComboBox& list, int wanted, const std::function<int(const QString&)>& of)
{
    for (int i = 0; i < list.count(); ++i) {
        try {
            if (of(list.itemText(i)) == wanted)
                return i;
        } catch (const zenitra::ConversionError&) {
        }
    }
    return -1;
}

// The place list's item of that name. Names are upper case by Turkish rules:
// "izmir" finds "İZMİR".
int indexOfPlace(const QComboBox& list, const QString& name)
{
    const QLocale names = placeNameLocale();
    const QString wanted = names.toUpper(trimPlaceText(name));
    for (int i = 0; i < list.count(); ++i) {
        if (names.toUpper(list.itemText(i)) == wanted)
            return i;
    }
    return -1;
}

} // namespace

QString takeStartPlace(Tanaf& window, const ProgramOptions& options)
{
    if (options.place) {
        const int index = indexOfPlace(*window.yeredit, *options.place);
        if (index < 0)
            return QStringLiteral("--place: '%1' is not in the places list (yerler.dat)")
                .arg(*options.place);
        // As the operator's pick: its own line's latitude and longitude.
        selectQuietly(window.yeredit, index);
        window.yereditChange(window.yeredit);
    }
    if (options.latitude && options.longitude) {
        setText(window.enlemedit, zenitra::withLocaleSeparator(*options.latitude));
        setText(window.boylamedit, zenitra::withLocaleSeparator(*options.longitude));
    }
    // The command line checked that such an offset is in use, so the list has
    // it. A zone's name is the program clock's zone, which "Sistem" names.
    if (options.zoneMinutes)
        window.selectZoneItem(window.saatdilimiedit->itemText(
            indexOfValue(*window.saatdilimiedit, *options.zoneMinutes, zoneMinutesOfItem)));
    if (options.zoneName)
        window.selectZoneItem(kSystemZoneItem.toString());
    if (options.automaticDaylightSaving)
        window.selectDaylightSavingItem(kAutomaticDaylightSavingItem.toString());
    if (options.daylightSaving)
        window.selectDaylightSavingItem(QString::number(*options.daylightSaving));
    window.handOverPlace();

    if (!options.automatic)
        return {};
    try {
        sunPlaceOfFields(window.saatdilimiedit->currentText(), window.boylamedit->text(),
                         window.enlemedit->text(), window.gunisigiedit->currentText(),
                         window.services().clock.timeZone());
    } catch (const zenitra::HandlerError& error) {
        return QStringLiteral("--automatic needs a place, and the fields name none (%1): give "
                              "--place NAME, or --lat and --lon")
            .arg(error.text());
    }
    return {};
}
