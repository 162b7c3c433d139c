#include "app/keptchoices.h"

#include "app/Unit1.h"
#include "settings/ayar.h"
#include "solar/calculationinput.h"
#include "solar/guneskonumu.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/spinedit.h"
#include "toolkit/statusreports.h"
#include "tracker/trackerengine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace {

const QString kPlace = QStringLiteral("place");
const QString kLatitude = QStringLiteral("latitude");
const QString kLongitude = QStringLiteral("longitude");
const QString kZone = QStringLiteral("zone");
const QString kDaylightSaving = QStringLiteral("daylightSaving");
const QString kTolerance = QStringLiteral("tolerance");
const QStringList kKeys{kPlace, kLatitude, kLongitude, kZone, kDaylightSaving, kTolerance};

// Long enough to be read at a start someone watches; not so long that it
// stands over automatic run's state in status panel 1 for the season.
constexpr std::chrono::seconds kWordTime{30};
constexpr qsizetype kShownLength = 40;
// The word names this many keys that are not the program's.
constexpr qsizetype kShownKeys = 3;

QString quoted(const QString& text)
{
    return QStringLiteral("'%1'").arg(text);
}

// A damaged file may hold a text of any length: the word shows its beginning.
QString cut(const QString& text)
{
    return text.size() > kShownLength ? text.left(kShownLength) + u'…' : text;
}

// A value as the word shows it.
QString shown(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return quoted(cut(value.toString()));
    if (value.typeId() == QMetaType::QStringList)
        return quoted(cut(value.toStringList().join(QStringLiteral(", "))));
    return quoted(QString::fromLatin1(value.typeName()));
}

// The text a value holds; none for another kind of value (a list, a point).
std::optional<QString> textOf(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<long double> numberOf(const QString& text)
{
    try {
        return zenitra::textToFloat(text);
    } catch (const zenitra::ConversionError&) {
        return std::nullopt;
    }
}

class Reader
{
public:
    Reader(const QSettings& settings, KeptValues& values) : settings_(settings), values_(values) {}

    // The value under `key` when it is one of `items`.
    std::optional<QString> item(const QString& key, const char* name, const QStringList& items)
    {
        if (!settings_.contains(key))
            return std::nullopt;
        const QVariant value = settings_.value(key);
        const std::optional<QString> text = textOf(value);
        if (text && items.contains(*text))
            return text;
        refuse(name, value);
        return std::nullopt;
    }

    std::optional<int> tolerance()
    {
        if (!settings_.contains(kTolerance))
            return std::nullopt;
        const QVariant value = settings_.value(kTolerance);
        if (const std::optional<QString> text = textOf(value)) {
            try {
                const int degrees = zenitra::textToInt(*text);
                if (degrees >= kToleranceMinimum && degrees <= kToleranceMaximum)
                    return degrees;
            } catch (const zenitra::ConversionError&) {
            }
        }
        refuse("hassasiyet", value);
        return std::nullopt;
    }

    // The typed latitude and longitude go together: half a place is no place.
    std::optional<TypedPlace> typedPlace()
    {
        if (!settings_.contains(kLatitude) && !settings_.contains(kLongitude))
            return std::nullopt;
        const std::optional<QString> latitude = coordinate(kLatitude, "enlem", latitudeOnTheGlobe);
        const std::optional<QString> longitude =
            coordinate(kLongitude, "boylam", longitudeOnTheGlobe);
        if (!latitude || !longitude)
            return std::nullopt;
        return TypedPlace{*latitude, *longitude};
    }

private:
    // A coordinate in this locale's spelling, as a places file's reaches the
    // fields: the file may have been written under another locale.
    std::optional<QString> coordinate(const QString& key, const char* name,
                                      bool (*onTheGlobe)(long double))
    {
        const QVariant value = settings_.value(key);
        if (const std::optional<QString> text = textOf(value)) {
            const QString spelt = zenitra::withLocaleSeparator(*text);
            const std::optional<long double> degrees = numberOf(spelt);
            if (degrees && onTheGlobe(*degrees))
                return spelt;
        }
        refuse(name, value);
        return std::nullopt;
    }

    void refuse(const char* name, const QVariant& value)
    {
        values_.refusals.append(QString::fromUtf8(name) + u' ' +
                                (value.isValid() ? shown(value) : QStringLiteral("yok")));
    }

    const QSettings& settings_;
    KeptValues& values_;
};

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items.append(combo->itemText(index));
    return items;
}

// Picks `text` from code: no change event.
void pickQuietly(QComboBox* combo, const std::optional<QString>& text)
{
    if (text)
        selectQuietly(combo, combo->findText(*text));
}

} // namespace

KeptValues readKeptValues(const QSettings& settings, const KeptChoiceItems& items)
{
    KeptValues values;
    if (settings.status() != QSettings::NoError) {
        const char* why =
            settings.status() == QSettings::FormatError ? "bozuk dosya" : "okunamayan dosya";
        values.refusals.append(QString::fromUtf8(why) + u' ' + quoted(settings.fileName()));
        values.strangers = settings.allKeys();
        return values;
    }
    Reader reader(settings, values);
    values.place = reader.item(kPlace, "yer", items.places);
    values.typedPlace = reader.typedPlace();
    values.zone = reader.item(kZone, "saat dilimi", items.zones);
    values.daylightSaving =
        reader.item(kDaylightSaving, "gün ışığından yararlanma", items.daylightSavings);
    values.tolerance = reader.tolerance();
    // What is not the program's: another program's keys, or garbage a line
    // of which read as a key.
    const QStringList keys = settings.allKeys();
    QStringList shownKeys;
    for (const QString& key : keys) {
        if (kKeys.contains(key))
            continue;
        values.strangers.append(key);
        if (shownKeys.size() < kShownKeys)
            shownKeys.append(quoted(cut(key)));
    }
    if (!values.strangers.isEmpty()) {
        const bool more = values.strangers.size() > kShownKeys;
        values.refusals.append(QStringLiteral("tanınmayan ayar ") +
                               shownKeys.join(QStringLiteral(", ")) +
                               (more ? QStringLiteral(", …") : QString()));
    } else if (keys.isEmpty() && QFileInfo(settings.fileName()).size() > 0) {
        values.refusals.append(QStringLiteral("tanınmayan dosya ") + quoted(settings.fileName()));
    }
    return values;
}

std::optional<QString> refusalWord(const KeptValues& values)
{
    if (values.refusals.isEmpty())
        return std::nullopt;
    return QStringLiteral("Kayıtlı ayar kullanılmadı: ") +
           values.refusals.join(QStringLiteral(", "));
}

KeptChoices::KeptChoices(Tanaf& window, Tayarf& settings)
    : window_(window), settings_(settings),
      file_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zenitra"),
            QStringLiteral("zenitra"))
{
    restore();
    connect(window_.yeredit, &QComboBox::activated, this, [this] { keepPlace(); });
    for (QLineEdit* field : {window_.enlemedit, window_.boylamedit})
        connect(field, &QLineEdit::textEdited, this, [this] { keepTypedPlace(); });
    // A zone picked away from "Sistem" takes "Otomatik" away with it: the
    // daylight saving picked in its place is kept too.
    connect(window_.saatdilimiedit, &QComboBox::activated, this, [this] {
        keep({{kZone, window_.saatdilimiedit->currentText()},
              {kDaylightSaving, window_.gunisigiedit->currentText()}});
    });
    connect(window_.gunisigiedit, &QComboBox::activated, this, [this] {
        keep({{kDaylightSaving, window_.gunisigiedit->currentText()}});
    });
    // A number typed beyond the range is kept as the end it lies beyond, as
    // the spin shows it once the focus moves on.
    connect(settings_.hassasiyet, &SpinEdit::edited, this, [this] {
        const int degrees =
            std::clamp(settings_.hassasiyetValue(), kToleranceMinimum, kToleranceMaximum);
        keep({{kTolerance, QString::number(degrees)}});
    });
}

void KeptChoices::restore()
{
    // "Otomatik" is offered once "Sistem" is picked: it is checked against
    // the zone below.
    QStringList daylightSavings = itemsOf(window_.gunisigiedit);
    if (!daylightSavings.contains(kAutomaticDaylightSavingItem))
        daylightSavings.append(kAutomaticDaylightSavingItem.toString());
    KeptValues kept = readKeptValues(
        file_, {itemsOf(window_.yeredit), itemsOf(window_.saatdilimiedit), daylightSavings});
    if (kept.place) {
        pickQuietly(window_.yeredit, kept.place);
        // The place's own line gives the fields their latitude and longitude.
        window_.yereditChange(window_.yeredit);
    }
    if (kept.typedPlace) {
        setText(window_.enlemedit, kept.typedPlace->latitude);
        setText(window_.boylamedit, kept.typedPlace->longitude);
    }
    if (kept.zone)
        window_.selectZoneItem(*kept.zone);
    if (kept.daylightSaving && !window_.selectDaylightSavingItem(*kept.daylightSaving))
        kept.refusals.append(QStringLiteral("gün ışığından yararlanma ") +
                             quoted(*kept.daylightSaving) + QStringLiteral(" (saat dilimi ") +
                             quoted(window_.saatdilimiedit->currentText()) + u')');
    if (kept.tolerance)
        settings_.hassasiyet->setTypedValue(*kept.tolerance);
    window_.handOverPlace();
    // Nothing of them was used; the operator's first change writes them out.
    strangers_ = kept.strangers;

    if (const std::optional<QString> word = refusalWord(kept)) {
        std::fprintf(stderr, "zenitra: %s\n", word->toUtf8().constData());
        StatusReports& reports = window_.statusReports();
        reports.raise(this, *word);
        QTimer::singleShot(kWordTime, &window_, [&reports, cause = this] { reports.clear(cause); });
    }
}

void KeptChoices::keepPlace()
{
    // The pick wrote its own line's latitude and longitude over any typed.
    keep({{kPlace, window_.yeredit->currentText()}}, {kLatitude, kLongitude});
}

void KeptChoices::keepTypedPlace()
{
    keep({{kLatitude, window_.enlemedit->text()}, {kLongitude, window_.boylamedit->text()}});
}

void KeptChoices::keep(const QList<std::pair<QString, QString>>& values, QStringList removed)
{
    // A start that refused the file whole, or found keys that are not the
    // program's, used none of them: they would only be refused again.
    removed += std::exchange(strangers_, {});
    for (const QString& key : removed)
        file_.remove(key);
    for (const auto& [key, value] : values)
        file_.setValue(key, value);
    // On the disk at once: the next power cut may come at any time.
    file_.sync();
}
