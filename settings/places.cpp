// The places list of the settings window: load, save, show, add, edit, delete;
// the record dialog's OK; and the main window's place combo, which follows
// the list.
//
// Every line of the list carries a mark of its own, and the combo's item for
// that line carries the same mark, so that an item always stands for its own
// line, whatever was added, edited, deleted or loaded since, and whether or
// not two lines are alike.

#include "settings/ayar.h"

#include "settings/look.h"

#include "port/services.h"
#include "settings/kayit.h"
#include "settings/placeline.h"
#include "settings/placesfile.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/windowshell.h"

#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <optional>

namespace {

// The list's background is the system's caption-text colour, white.
const QColor kCaptionTextColour(Qt::white);
constexpr int kListItemHeight = 13;
constexpr int kMarkRole = Qt::UserRole;

// A mark no line has had before.
quint64 newMark()
{
    static quint64 last = 0;
    return ++last;
}

// The list and the combo sort alike: case-insensitively, in Turkish order
// whatever the locale, so that Ç follows C and İ follows I as a Turkish
// reader expects.
QCollator placeCollator()
{
    QCollator collator{placeNameLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Where `text` goes among `count` sorted texts: after every one that does not
// sort after it, so that equal texts keep the order they came in.
template <typename TextAt>
int sortedPosition(const QCollator& collator, const QString& text, int count, TextAt textAt)
{
    int low = 0;
    int high = count;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (collator.compare(text, textAt(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

zenitra::HandlerError listIndexError(int index)
{
    return zenitra::HandlerError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// The row of the line the list shows selected, or -1.
int selectedRow(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item != nullptr && item->isSelected() ? list->currentRow() : -1;
}

// The selected line; with none selected, the list-index error.
QString selectedLine(const QListWidget* list)
{
    const int row = selectedRow(list);
    if (row < 0)
        throw listIndexError(row);
    return list->item(row)->text();
}

// Selects the row from code (no selection event); -1 leaves none selected.
void selectRow(QListWidget* list, int row)
{
    selectQuietly(list, row);
    if (row < 0) {
        const QSignalBlocker blocker(list);
        list->clearSelection();
    }
}

int rowOfMark(const QListWidget* list, const QVariant& mark)
{
    if (!mark.isValid())
        return -1;
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->data(kMarkRole) == mark)
            return row;
    }
    return -1;
}

QStringList linesOf(const QListWidget* list)
{
    QStringList lines;
    lines.reserve(list->count());
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

QString placesFilePath()
{
    return QString::fromUtf8(kPlacesFileName);
}

// Where the old file is kept before the first save after a load that
// stopped at a NUL byte.
QString backupPath()
{
    return placesFilePath() + QStringLiteral(".bak");
}

QString shownPath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString cutShortMessage(const PlacesText& read)
{
    return QStringLiteral("%1 dosyasında, başından %2 bayt sonra bir NUL baytı var: yerler "
                          "orada bitiyor, NUL ile ardından gelen %3 bayt okunmadı. İlk "
                          "\"Kaydet\" eski dosyayı olduğu gibi %4 olarak saklar.")
        .arg(shownPath(placesFilePath()))
        .arg(read.endedAt)
        .arg(read.notRead)
        .arg(shownPath(backupPath()));
}

// Why the record dialog's field cannot go into a place's line, or nothing.
std::optional<QString> fieldRefusal(const QString& name, const QString& text)
{
    if (trimPlaceText(text).isEmpty())
        return QStringLiteral("%1 boş olamaz.").arg(name);
    if (const std::optional<QString> why = unsavedCharacter(text))
        return QStringLiteral("Bu yer kaydedilemez: %1 alanındaki %2.").arg(name, *why);
    return std::nullopt;
}

// The settings window's three fields show `fields` (nothing, for none).
void showFields(Tayarf* window, const PlaceFields& fields = {})
{
    setText(window->sehir, fields.city);
    setText(window->enlem, fields.latitude);
    setText(window->boylam, fields.longitude);
}

// Puts the line in its sorted place and returns its row.
int insertLine(QListWidget* list, const QString& line, quint64 mark, const QCollator& collator)
{
    const int row = sortedPosition(collator, line, list->count(),
                                   [list](int at) { return list->item(at)->text(); });
    auto* item = new QListWidgetItem(line);
    item->setData(kMarkRole, mark);
    item->setSizeHint(QSize(0, kListItemHeight));
    const QSignalBlocker blocker(list);
    list->insertItem(row, item);
    return row;
}

// The main window's place combo, when there is a main window.
QComboBox* placeCombo()
{
    return ayarf != nullptr ? ayarf->host().placeCombo() : nullptr;
}

// The mark of the combo's picked item; none when nothing is picked.
QVariant pickedMark()
{
    QComboBox* combo = placeCombo();
    return combo != nullptr ? combo->currentData(kMarkRole) : QVariant();
}

// Fills the combo afresh with one city for each line of the list, in sorted
// order, and picks from code the item marked `picked` (none when no line has
// that mark): no change event, the main window's fields stay as they are.
void followList(const QListWidget* list, const QVariant& picked)
{
    QComboBox* combo = placeCombo();
    if (combo == nullptr)
        return;
    const QCollator collator = placeCollator();
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (int row = 0; row < list->count(); ++row) {
        const QListWidgetItem* item = list->item(row);
        const QString city = placeCity(item->text());
        const int at = sortedPosition(collator, city, combo->count(),
                                      [combo](int index) { return combo->itemText(index); });
        combo->insertItem(at, city, item->data(kMarkRole));
    }
    selectQuietly(combo, picked.isValid() ? combo->findData(picked, kMarkRole) : -1);
}

QLineEdit* makeShownField(QWidget* parent, const char* name, const QRect& place)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(place);
    field->setReadOnly(true);
    setBaseColour(field, kFieldColour);
    return field;
}

} // namespace

void Tayarf::buildPlacesGroup()
{
    yersec = new QGroupBox(QStringLiteral(" Yer Seçimi "), this);
    yersec->setObjectName(QStringLiteral("yersec"));
    yersec->setGeometry(8, 8, 249, 337);

    // Created in their tab order within the group (yerler first), which the
    // focus chain follows: Qt 6.4's setTabOrder cannot move a control behind
    // the last one of a window that is still being built.
    yerler = new QListWidget(yersec);
    yerler->setObjectName(QStringLiteral("yerler"));
    yerler->setGeometry(16, 104, 217, 169);
    yerler->setSelectionMode(QAbstractItemView::SingleSelection);
    yerler->setUniformItemSizes(true);
    setBaseColour(yerler, kCaptionTextColour);
    ekle = makeButton(yersec, "ekle", QStringLiteral("Ekle"), QRect(16, 280, 73, 25));
    duzenle = makeButton(yersec, "duzenle", QStringLiteral("Düzenle"), QRect(88, 280, 73, 25));
    sil = makeButton(yersec, "sil", QStringLiteral("Sil"), QRect(160, 280, 73, 25));
    kaydet = makeButton(yersec, "kaydet", QStringLiteral("Kaydet"), QRect(16, 304, 105, 25));
    yukle = makeButton(yersec, "yukle", QStringLiteral("Yükle"), QRect(120, 304, 113, 25));
    Label1 = makeLabel(yersec, "Label1", QStringLiteral("Şehir"), 16, 16);
    sehir = makeShownField(yersec, "sehir", QRect(16, 32, 217, 21));
    Label2 = makeLabel(yersec, "Label2", QStringLiteral("Enlem"), 16, 56);
    enlem = makeShownField(yersec, "enlem", QRect(16, 72, 97, 21));
    Label3 = makeLabel(yersec, "Label3", QStringLiteral("Boylam"), 136, 56);
    boylam = makeShownField(yersec, "boylam", QRect(136, 72, 97, 21));
    // Focus given to the group goes to its first control.
    yersec->setFocusProxy(yerler);

    Dialogs& dialogs = services_.dialogs;
    // A line selected with the mouse or the keys shows its fields, and so
    // does a click on the line already selected (the fields may have been
    // emptied since). Selections made from code are quiet, and a list box of
    // the classic kind never loses its selection to the operator, so a
    // Ctrl+click that takes it away shows nothing.
    const auto showSelected = guarded(dialogs, [this] {
        if (selectedRow(yerler) >= 0)
            yerlerClick(yerler);
    });
    connect(yerler, &QListWidget::itemSelectionChanged, this, showSelected);
    connect(yerler, &QListWidget::itemClicked, this, showSelected);
    connect(ekle, &QPushButton::clicked, this, guarded(dialogs, [this] { ekleClick(ekle); }));
    connect(duzenle, &QPushButton::clicked, this,
            guarded(dialogs, [this] { duzenleClick(duzenle); }));
    connect(sil, &QPushButton::clicked, this, guarded(dialogs, [this] { silClick(sil); }));
    connect(kaydet, &QPushButton::clicked, this, guarded(dialogs, [this] { kaydetClick(kaydet); }));
    connect(yukle, &QPushButton::clicked, this, guarded(dialogs, [this] { yukleClick(yukle); }));
}

void Tayarf::yukleClick(QObject* /*Sender*/)
{
    if (!placesMayGo())
        return;
    showFields(this);
    const PlacesText read = loadPlacesFile(placesFilePath());

    // The combo's picked item stays picked when the file holds its line.
    const int pickedRow = rowOfMark(yerler, pickedMark());
    const QString picked = pickedRow >= 0 ? yerler->item(pickedRow)->text() : QString();
    QVariant pickedAgain;

    const QCollator collator = placeCollator();
    {
        const QSignalBlocker blocker(yerler);
        yerler->clear();
    }
    for (const QString& line : read.lines) {
        const quint64 mark = newMark();
        if (pickedRow >= 0 && !pickedAgain.isValid() && line == picked)
            pickedAgain = mark;
        insertLine(yerler, line, mark, collator);
    }
    followList(yerler, pickedAgain);
    savedLines_ = linesOf(yerler);
    backupOnSave_ = read.cutShort();
    if (read.cutShort())
        services_.dialogs.message(cutShortMessage(read));
}

void Tayarf::kaydetClick(QObject* /*Sender*/)
{
    const QStringList lines = linesOf(yerler);
    const bool keptOld =
        writePlacesFile(placesFilePath(), lines, backupOnSave_ ? backupPath() : QString());
    savedLines_ = lines;
    backupOnSave_ = false;
    if (keptOld)
        services_.dialogs.message(
            QStringLiteral("Yerler kaydedildi. Eski dosya olduğu gibi %1 olarak saklandı.")
                .arg(shownPath(backupPath())));
}

bool Tayarf::placesUnsaved() const
{
    return linesOf(yerler) != savedLines_;
}

bool Tayarf::placesMayGo()
{
    if (!placesUnsaved())
        return true;
    switch (services_.dialogs.askYesNoCancel(
        QStringLiteral("Yerler"),
        QStringLiteral("Yer listesindeki değişiklikler kaydedilmedi. Kaydedilsin mi?"))) {
    case Dialogs::Answer::Yes:
        kaydetClick(kaydet);
        return true;
    case Dialogs::Answer::No:
        return true;
    case Dialogs::Answer::Cancel:
        break;
    }
    return false;
}

void Tayarf::yerlerClick(QObject* /*Sender*/)
{
    showFields(this, placeFieldsShown(selectedLine(yerler)));
}

void Tayarf::ekleClick(QObject* /*Sender*/)
{
    setText(kayitf->sehir, QString());
    setText(kayitf->enlem, QString());
    setText(kayitf->boylam, QString());
    setCaption(kayitf, QString::fromUtf16(kNewRecordCaption));
    kayitf->exec();
}

void Tayarf::duzenleClick(QObject* /*Sender*/)
{
    setText(kayitf->sehir, sehir->text());
    setText(kayitf->enlem, enlem->text());
    setText(kayitf->boylam, boylam->text());
    setCaption(kayitf, QString::fromUtf16(kEditRecordCaption));
    kayitf->exec();
}

void Tayarf::silClick(QObject* /*Sender*/)
{
    showFields(this);
    const int row = selectedRow(yerler);
    if (row < 0)
        return;
    const QVariant picked = pickedMark();
    {
        const QSignalBlocker blocker(yerler);
        delete yerler->takeItem(row);
    }
    selectRow(yerler, -1);
    followList(yerler, picked);
}

void Tkayitf::tamamClick(QObject* /*Sender*/)
{
    if (sehir->text().isEmpty() || enlem->text().isEmpty() || boylam->text().isEmpty())
        return;
    // A field of blanks gives a place without a name or a number, and a
    // character the file cannot hold would stop every later save.
    for (auto [name, field] :
         {std::pair{QStringLiteral("Şehir"), sehir}, std::pair{QStringLiteral("Enlem"), enlem},
          std::pair{QStringLiteral("Boylam"), boylam}}) {
        if (const std::optional<QString> refused = fieldRefusal(name, field->text()))
            throw RecordRefused(*refused);
    }
    QListWidget* list = ayarf->yerler;
    const QVariant picked = pickedMark();
    // A number typed with the other decimal separator is stored in the
    // locale's spelling, the one the main window's fields read.
    const QString line = placeLine(sehir->text(), zenitra::withLocaleSeparator(enlem->text()),
                                   zenitra::withLocaleSeparator(boylam->text()));

    if (windowTitle() == QString::fromUtf16(kNewRecordCaption)) {
        insertLine(list, line, newMark(), placeCollator());
        followList(list, picked);
        return;
    }

    // An edit puts the new line in the place of the selected one: it keeps
    // that line's mark, so the combo's item for it stays picked, and the
    // list's selection moves with it.
    const int replaced = selectedRow(list);
    quint64 mark = 0;
    if (replaced >= 0) {
        mark = list->item(replaced)->data(kMarkRole).toULongLong();
        const QSignalBlocker blocker(list);
        delete list->takeItem(replaced);
    } else {
        mark = newMark();
    }
    const int row = insertLine(list, line, mark, placeCollator());
    selectRow(list, replaced >= 0 ? row : -1);
    followList(list, picked);
    // The settings window's fields show the line as it now is, so that the
    // next "Düzenle" starts from it and not from the line it replaced.
    showFields(ayarf, placeFieldsShown(line));
}

PlaceFields Tayarf::pickPlace()
{
    // The picked item's own line becomes the list's selection, which "Sil"
    // and "Düzenle" act on.
    selectRow(yerler, rowOfMark(yerler, pickedMark()));
    // A file written in a locale with the other decimal separator stays as it
    // is; its numbers reach the fields in this locale's spelling.
    PlaceFields fields = placeFieldsForCalculation(selectedLine(yerler));
    fields.latitude = zenitra::withLocaleSeparator(fields.latitude);
    fields.longitude = zenitra::withLocaleSeparator(fields.longitude);
    return fields;
}
