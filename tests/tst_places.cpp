/*
 * Drives the program's places from end to end: the yerler.dat file, the settings window's list and
 * fields, the modal record dialog and the main window's combo of cities. Most tests prepare a
 * temporary working folder, build the program in it, act through clicks, key presses or click
 * handlers, and then compare the list, the combo, the fields, the file's bytes and the boxes
 * shown. The line is the common currency: the file holds lines, the list shows them sorted, and a
 * combo item leads back to its own line rather than to a row number. The folder must hold its file
 * and be the working folder before the program is built, because the first load happens while it
 * starts. The default locale belongs to the whole process, so a test that needs another one sets
 * it before the start, and the cleanup puts the C locale back.
 */
#include "app/Unit1.h"
#include "app/terminationstop.h"
#include "settings/ayar.h"
#include "settings/codepage.h"
#include "settings/kayit.h"
#include "settings/placeline.h"
#include "support/fifopartner.h"
#include "support/programfixture.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Serves both as the default locale of the tests and as one of the desktops in desktopLocales(),
// so the two cannot drift apart. It brings a decimal comma and the point as group separator.
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// The lines as a places file holds them: Windows-1254, each ending in CR LF.
QByteArray placesFile(const QStringList& lines)
{
    // The break is added after the last line too, so two lines give two breaks and an empty list
    // gives an empty file.
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // Converted once, after joining. 'İ' becomes the single byte 0xDD, the form in which
    // savesSortedLinesWithCrLf() expects it back.
    return toWindows1254(text);
}

// Rows are read from top to bottom, so a comparison with an expected list checks the sorting and
// the duplicates as well as the texts.
QStringList listLines(const QListWidget* list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

// Items keep their order and their repeats: two places named ADANA give two entries, which
// comboItemsStandForTheirOwnLines() relies on.
QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items.append(combo->itemText(index));
    return items;
}

// The line the list shows selected, or nothing.
std::optional<QString> selectedLine(const QListWidget* list)
{
    // The emptiness check has to come first, since front() needs an element. Returning no value
    // keeps "nothing selected" apart from a selected line whose text is empty.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.front()->text();
}

// Types `text` as key presses (QTest::keyClicks takes Latin-1 letters only,
// and Turkish has more).
void type(QWidget* widget, const QString& text)
{
    // One click event is sent for each UTF-16 unit, which is a whole letter for the texts used
    // here. The letter travels as the event's text, so the key code may stay unknown. An empty
    // text sends nothing, and one row of typedTextTurnsUpperCase_data() depends on that.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The next control that Tab can reach.
QWidget* nextFocusable(QWidget* control)
{
    // Labels and other widgets without the Tab policy are stepped over. The focus chain is a ring,
    // so the walk ends at the latest when it is back at the start; if no other control takes Tab,
    // the result is the control itself.
    QWidget* next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

// The desktops a places file is written on and read on.
QList<std::pair<const char*, QLocale>> desktopLocales()
{
    // Two of these write a decimal point (C and US English) and two a decimal comma (German and
    // Turkish). Each one's group separator is the other's decimal sign, which makes a text such as
    // "37.870" read differently from desktop to desktop.
    return {{"C", QLocale::c()},
            {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
            {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
            {"tr_TR", kTurkish}};
}

// Gives the sign the locale does not use for decimals: a comma where it writes a point, otherwise
// a point. That is enough for the four desktops above; a locale with a third kind of decimal sign
// would get a point.
QString otherSeparator(const QLocale& locale)
{
    return locale.decimalPoint() == QLatin1String(".") ? QStringLiteral(",") : QStringLiteral(".");
}

// Quotes the refused text exactly as it stood in the field, so a comparison also proves that the
// text was not respelled before it was refused.
QString invalidFloatText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace

// QTest runs init() before and cleanup() after every data row, so each row has a folder and a
// program of its own and no row sees what another one left. A slot whose name ends in _data fills
// the table for the slot of the same name without that ending.
class TestPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineReaders_data();
    void lineReaders();

    void groupSitsWhereDesigned_data();
    void groupSitsWhereDesigned();
    void recordDialogSitsWhereDesigned_data();
    void recordDialogSitsWhereDesigned();
    void tabOrderWithinTheGroupAndTheDialog();

    void loadsSortedAndPicksTheFirstPlace_data();
    void loadsSortedAndPicksTheFirstPlace();
    void startWithoutPlaces_data();
    void startWithoutPlaces();
    void failedLoadKeepsTheList();
    void nulEndsTheListAndTheNextSaveKeepsTheOldFile_data();
    void nulEndsTheListAndTheNextSaveKeepsTheOldFile();
    void fifoInPlaceOfTheFileIsReported();
    void savesSortedLinesWithCrLf();
    void sortsInTurkishOrder_data();
    void sortsInTurkishOrder();

    void clickingALineShowsItsFields();
    void addThroughTheDialog_data();
    void addThroughTheDialog();
    void editReplacesTheSelectedLine();
    void deleteRemovesTheSelectedLine();
    void typedTextTurnsUpperCase_data();
    void typedTextTurnsUpperCase();

    void comboFollowsAnAdd();
    void comboFollowsAnEdit();
    void comboFollowsADelete();
    void comboFollowsALoad_data();
    void comboFollowsALoad();
    void comboItemsStandForTheirOwnLines();
    void citiesOfTwoWords();
    void placesReachTheFieldsInTheLocalesSpelling_data();
    void placesReachTheFieldsInTheLocalesSpelling();
    void recordDialogStoresTheLocalesSpelling_data();
    void recordDialogStoresTheLocalesSpelling();

    void unsavedPlacesAreAskedAbout_data();
    void unsavedPlacesAreAskedAbout();
    void terminationSignalAsksNothing();

private:
    // Starts the program in a working folder of its own that holds `file` as
    // yerler.dat (no file at all when it is null).
    void start(const std::optional<QByteArray>& file);
    void writeFile(const QByteArray& bytes);
    QByteArray readFile(const QString& name = QStringLiteral("yerler.dat")) const;

    Tanaf& main() const { return fixture->windows->main(); }
    // The operator picks the combo's item that reads `city` (the `nth` one
    // with that name).
    void pick(const QString& city, int nth = 0);
    // The operator clicks the list's line `line`.
    void click(const QString& line);
    // Runs `open` (a handler that shows the record dialog modally) and, once
    // the dialog is up, `whileOpen`, which must close it. Returns the dialog's
    // result; a dialog that never came up is closed after a generous deadline.
    int withRecordDialog(const std::function<void()>& open, const std::function<void()>& whileOpen);
    // Opens the dialog through `open`, types the fields over what they show,
    // and presses Enter (its default button "Tamam").
    void enterRecord(const std::function<void()>& open, const QString& city,
                     const QString& latitude, const QString& longitude);

    // The working folder belongs to the process, and the tests move it. This is the one to return
    // to before a temporary folder is deleted.
    QString previousFolder;
    // Declared before the fixture because members are destroyed in reverse order: the program goes
    // first, while the folder it works in still exists.
    std::unique_ptr<QTemporaryDir> folder;
    // Null until a test has built the program. main() and the checks on the recorded dialogs go
    // through this pointer, so they may be used only after that.
    std::unique_ptr<ProgramFixture> fixture;
};

void TestPlaces::initTestCase()
{
    // Taken once, before any test has moved the working folder; taken later it could name a
    // temporary folder that is already gone.
    previousFolder = QDir::currentPath();
}

// Comes before the test's own body, so a test that stands for another desktop simply sets the
// default again, and must do so before it starts the program.
void TestPlaces::init()
{
    // The operator's locale: Turkish letters, Turkish order, a decimal comma.
    QLocale::setDefault(kTurkish);
}

void TestPlaces::cleanup()
{
    // The order matters. The program ends while its folder is still there, the process then leaves
    // the folder, and only after that is the folder deleted. A test that stopped early may have
    // left either pointer null, which reset() accepts.
    fixture.reset();
    QDir::setCurrent(previousFolder);
    folder.reset();
    QLocale::setDefault(QLocale::c());
}

// Everything the program finds at its start must be in place before the last statement: the
// folder, the process working in it, and the file. Writing the file afterwards would test a later
// load instead of the one at the start.
void TestPlaces::start(const std::optional<QByteArray>& file)
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
    if (file)
        writeFile(*file);
    // The moment is fixed so that sun values can be compared with numbers: 21 June is midsummer,
    // on which the noon height in placesReachTheFieldsInTheLocalesSpelling() rests.
    fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                               PlacesFolder::AsItStands);
}

void TestPlaces::writeFile(const QByteArray& bytes)
{
    // The path is built from the folder, not from the working folder. Truncating matters when a
    // test replaces a longer file, whose tail would otherwise stay behind the new lines. The file
    // is closed, and so flushed, when the function returns.
    QFile out(folder->filePath(QStringLiteral("yerler.dat")));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray TestPlaces::readFile(const QString& name) const
{
    // A file that cannot be opened gives a marker text instead of empty bytes, so a missing file
    // never passes for the empty one that startWithoutPlaces() expects.
    QFile in(folder->filePath(name));
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray("(no file)");
    return in.readAll();
}

void TestPlaces::pick(const QString& city, int nth)
{
    QComboBox* combo = main().yeredit;
    int index = -1;
    for (int i = 0, seen = 0; i < combo->count() && index < 0; ++i) {
        // The counter grows only on items with the wanted name, because && stops before it on the
        // others. With ADANA, ADANA, BURSA and nth = 1, item 0 compares 0 with 1 and leaves the
        // counter at 1, and item 1 compares 1 with 1 and is taken.
        if (combo->itemText(i) == city && seen++ == nth)
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(city));
    // Setting the index from code does not emit activated(), which Qt keeps for the user's own
    // choice, so the signal is emitted by hand. That also makes a pick of the item already current
    // count as a pick, as comboFollowsAnEdit() needs after a rename.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestPlaces::click(const QString& line)
{
    QListWidget* list = ayarf->yerler;
    // The match is on the whole line, blanks included, and the first hit is taken. Of two equal
    // lines the upper one is therefore clicked.
    const QList<QListWidgetItem*> found = list->findItems(line, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(line));
    list->show();
    // An item view receives its mouse events on the viewport, and visualItemRect() is in the
    // viewport's coordinates. Sent to the list itself, the point would be measured from the wrong
    // corner.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    list->hide();
}

// A modal dialog holds `open` inside its own event loop, so whatever acts on the dialog has to be
// scheduled before `open` is called and runs from a timer inside that loop.
int TestPlaces::withRecordDialog(const std::function<void()>& open,
                                 const std::function<void()>& whileOpen)
{
    QElapsedTimer waited;
    waited.start();
    // The function asks again every 5 ms until the dialog is both the modal widget and the active
    // window, so that key presses find it ready. It has a name because it schedules itself again.
    // The captures are references to locals, which is why `open` must stay inside until the dialog
    // has closed. After 30000 ms the dialog is rejected, and the caller sees Rejected instead of
    // waiting on.
    std::function<void()> whenUp = [&] {
        if (QApplication::activeModalWidget() == kayitf && kayitf->isActiveWindow())
            whileOpen();
        else if (waited.elapsed() > 30000)
            kayitf->reject();
        else
            QTimer::singleShot(5ms, whenUp);
    };
    QTimer::singleShot(5ms, whenUp);
    open();
    // Read after `open` has returned, when the dialog has been closed and its result is set.
    return kayitf->result();
}

// For fields that "Tamam" takes. Nothing here closes a dialog that refuses them and stays open;
// addThroughTheDialog() covers refusals with its own callback.
void TestPlaces::enterRecord(const std::function<void()>& open, const QString& city,
                             const QString& latitude, const QString& longitude)
{
    const int result = withRecordDialog(open, [&] {
        for (auto [field, text] :
             {std::pair{kayitf->sehir, city}, std::pair{kayitf->enlem, latitude},
              std::pair{kayitf->boylam, longitude}}) {
            // Typing over a selection would replace it, but an empty text types nothing, so the
            // old text is deleted explicitly. The dialog may show a former line's fields when it
            // is opened for an edit.
            field->selectAll();
            field->del();
            type(field, text);
        }
        // A line edit passes Return on to its dialog, which then clicks the default button. The
        // key goes to the field filled last, as it would for an operator.
        QTest::keyClick(kayitf->boylam, Qt::Key_Return);
    });
    // Compared only after the dialog is gone. A failing check inside the callback would leave the
    // callback before the key press that closes the dialog.
    QCOMPARE(result, int(QDialog::Accepted));
}

// The rows spell out how a line is split. Blanks and control characters at both ends go first;
// then the last run of blanks separates the longitude and the run before it the latitude, and what
// is left in front is the city. That is how a city may hold blanks of its own. A run of several
// blanks separates like a single one.
void TestPlaces::lineReaders_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("latitude");
    // Two columns because the two readers differ in one case: a control character directly before
    // the longitude is kept in the field that shows it and dropped from the value used for
    // calculation.
    QTest::addColumn<QString>("shownLongitude");       // the settings window's field
    QTest::addColumn<QString>("calculationLongitude"); // the main window's field

    QTest::newRow("as the dialog writes it") << "ANKARA 39,9 32,8"
                                             << "ANKARA"
                                             << "39,9"
                                             << "32,8"
                                             << "32,8";
    QTest::newRow("city typed with a trailing blank") << "ANKARA  39,9 32,8"
                                                      << "ANKARA"
                                                      << "39,9"
                                                      << "32,8"
                                                      << "32,8";
    // Read from its end, the longitude never keeps a blank in front of it.
    QTest::newRow("latitude typed with a trailing blank") << "ANKARA 39,9  32,8"
                                                          << "ANKARA"
                                                          << "39,9"
                                                          << "32,8"
                                                          << "32,8";
    // The trailing blank must not count as a separator. If it did, the longitude would be empty
    // and "32,8" would become the latitude.
    QTest::newRow("longitude typed with a trailing blank") << "ANKARA 39,9 32,8 "
                                                           << "ANKARA"
                                                           << "39,9"
                                                           << "32,8"
                                                           << "32,8";
    QTest::newRow("two-word city, as the dialog writes it") << "AFYON KARAHİSAR 38,75 30,54"
                                                            << "AFYON KARAHİSAR"
                                                            << "38,75"
                                                            << "30,54"
                                                            << "30,54";
    // Only the blanks around the city go. The three blanks inside the name stay as typed, so the
    // name is not the same as one written with single blanks.
    QTest::newRow("three-word city typed with blanks around") << "  ŞEBİN   KARA HİSAR  40,29 38,42"
                                                              << "ŞEBİN   KARA HİSAR"
                                                              << "40,29"
                                                              << "38,42"
                                                              << "38,42";
    // The blank after the city is the separator, and the two control characters that follow it are
    // dropped from the latitude in both readers.
    QTest::newRow("a control character before the latitude") << "ANKARA \x01\t39,9 32,8"
                                                             << "ANKARA"
                                                             << "39,9"
                                                             << "32,8"
                                                             << "32,8";
    // The one row in which the last two columns differ: "\t32,8" is shown, "32,8" is calculated
    // with.
    QTest::newRow("a control character before the longitude") << "ANKARA 39,9 \t32,8"
                                                              << "ANKARA"
                                                              << "39,9"
                                                              << "\t32,8"
                                                              << "32,8";
    // A word after the longitude makes the longitude of it.
    QTest::newRow("more words than fields") << "ANKARA 39,9 32,8 MERKEZ"
                                            << "ANKARA 39,9"
                                            << "32,8"
                                            << "MERKEZ"
                                            << "MERKEZ";
    // Fewer than two runs of blanks: read from the front, as always.
    QTest::newRow("two-word city without a longitude") << "AFYON KARAHİSAR 38,75"
                                                       << "AFYON"
                                                       << "KARAHİSAR"
                                                       << "38,75"
                                                       << "38,75";
    // Without a separator the whole text counts as the longitude and the city stays empty, so
    // placeCity() gives an empty name for such a line.
    QTest::newRow("no blank at all") << "ANKARA"
                                     << ""
                                     << ""
                                     << "ANKARA"
                                     << "ANKARA";
    // With a single run of blanks there is a city and a longitude but nothing between them: "39,9"
    // lands in the longitude although it was meant as a latitude.
    QTest::newRow("city and latitude only") << "ANKARA 39,9"
                                            << "ANKARA"
                                            << ""
                                            << "39,9"
                                            << "39,9";
    QTest::newRow("leading blanks and control characters") << "\t  ANKARA 39,9 32,8\r\x01"
                                                           << "ANKARA"
                                                           << "39,9"
                                                           << "32,8"
                                                           << "32,8";
    // Only blanks separate. The tab therefore stays inside the city, one run of blanks is left,
    // and the latitude comes out empty, as in the row with city and latitude only.
    QTest::newRow("a tab is no blank inside the line") << "ANKARA\t39,9 32,8"
                                                       << "ANKARA\t39,9"
                                                       << ""
                                                       << "32,8"
                                                       << "32,8";
    QTest::newRow("a no-break space is no blank") << "ANKARA\u00A039,9 32,8"
                                                  << "ANKARA\u00A039,9"
                                                  << ""
                                                  << "32,8"
                                                  << "32,8";
    QTest::newRow("blanks only") << "   "
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    // Both kinds of empty input give four empty fields, so callers need no check of their own
    // before they split a line.
    QTest::newRow("empty line") << ""
                                << ""
                                << ""
                                << ""
                                << "";
}

void TestPlaces::lineReaders()
{
    QFETCH(QString, line);
    QFETCH(QString, city);
    QFETCH(QString, latitude);
    QFETCH(QString, shownLongitude);
    QFETCH(QString, calculationLongitude);

    // The extra parentheses keep the commas of the braces from being taken as separators between
    // the macro's arguments. The city of the calculation reader is not compared here; the city is
    // checked through placeCity() instead.
    QCOMPARE(placeFieldsShown(line), (PlaceFields{city, latitude, shownLongitude}));
    QCOMPARE(placeFieldsForCalculation(line).latitude, latitude);
    QCOMPARE(placeFieldsForCalculation(line).longitude, calculationLongitude);
    QCOMPARE(placeCity(line), city);
}

// Each row is looked up by its object name, so renaming a control in the window breaks the row and
// not only the layout.
void TestPlaces::groupSitsWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // a label's size is its caption's
    QTest::addColumn<QString>("caption");

    // geometry() is relative to the parent. The group's own place is therefore measured in the
    // window, and the places of the rows below are measured inside the group.
    QTest::newRow("yersec") << "yersec" << QRect(8, 8, 249, 337) << " Yer Seçimi ";
    QTest::newRow("Label1") << "Label1" << QRect(16, 16, 0, 0) << "Şehir";
    QTest::newRow("sehir") << "sehir" << QRect(16, 32, 217, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(16, 56, 0, 0) << "Enlem";
    QTest::newRow("enlem") << "enlem" << QRect(16, 72, 97, 21) << "";
    QTest::newRow("Label3") << "Label3" << QRect(136, 56, 0, 0) << "Boylam";
    QTest::newRow("boylam") << "boylam" << QRect(136, 72, 97, 21) << "";
    QTest::newRow("yerler") << "yerler" << QRect(16, 104, 217, 169) << "";
    // The buttons share their borders by overlapping one pixel: "Ekle" starts at 16 and is 73
    // wide, so it ends just before 89, while "Düzenle" starts at 88. The rows overlap in the same
    // way, 280 + 25 against 304.
    QTest::newRow("ekle") << "ekle" << QRect(16, 280, 73, 25) << "Ekle";
    QTest::newRow("duzenle") << "duzenle" << QRect(88, 280, 73, 25) << "Düzenle";
    QTest::newRow("sil") << "sil" << QRect(160, 280, 73, 25) << "Sil";
    QTest::newRow("kaydet") << "kaydet" << QRect(16, 304, 105, 25) << "Kaydet";
    QTest::newRow("yukle") << "yukle" << QRect(120, 304, 113, 25) << "Yükle";
}

void TestPlaces::groupSitsWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    // One place is loaded because the check of the row height asks for the list's first item,
    // which does not exist in an empty list.
    start(placesFile({QStringLiteral("ADANA 37,00 35,32")}));

    auto* control = ayarf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // The cast gives both arms of the conditional a common type: the window and the group box are
    // different classes that meet only in QWidget.
    QCOMPARE(control->parentWidget(),
             control == ayarf->yersec ? static_cast<QWidget*>(ayarf) : ayarf->yersec);
    // A label's extent depends on the font, so only its corner and its text are compared, and the
    // zero width and height in its row are never looked at.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->text(), caption);
        return;
    }
    QCOMPARE(control->geometry(), place);
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        // These fields only show the selected line. Changes go through the record dialog, whose
        // fields the corresponding test expects to be writable.
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
        QCOMPARE(field->text(), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Enter in the window clicks none of them.
        QVERIFY(!button->autoDefault());
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(group->title(), caption);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));
        // The height of a row is fixed by this check, so another font or item margin in the list
        // has to keep it at 13 pixels.
        QCOMPARE(list->visualItemRect(list->item(0)).height(), 13);
    }
}

// The same scheme as for the group, with each place measured in the dialog itself, since every
// control is its direct child.
void TestPlaces::recordDialogSitsWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // a label's size is its caption's
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label1") << "Label1" << QRect(16, 8, 0, 0) << "Şehir";
    QTest::newRow("sehir") << "sehir" << QRect(16, 28, 153, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(16, 53, 0, 0) << "Enlem";
    QTest::newRow("enlem") << "enlem" << QRect(16, 68, 73, 21) << "";
    QTest::newRow("Label3") << "Label3" << QRect(96, 53, 0, 0) << "Boylam";
    QTest::newRow("boylam") << "boylam" << QRect(96, 68, 73, 21) << "";
    QTest::newRow("tamam") << "tamam" << QRect(24, 96, 65, 25) << "Tamam";
    QTest::newRow("iptal") << "iptal" << QRect(96, 96, 65, 25) << "İptal";
}

void TestPlaces::recordDialogSitsWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    // The layout needs no places, so the program starts without a file. The report this causes is
    // not looked at here.
    start(std::nullopt);

    QCOMPARE(kayitf->windowTitle(), QStringLiteral("Kayıt / Düzenle"));
    QCOMPARE(kayitf->size(), QSize(182, 129));
    // Equal minimum and maximum sizes mean that the operator cannot resize the dialog, so the
    // fixed places of its controls stay valid.
    QCOMPARE(kayitf->minimumSize(), kayitf->maximumSize());
    QCOMPARE(kayitf->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));

    auto* control = kayitf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), kayitf);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->text(), caption);
        return;
    }
    QCOMPARE(control->geometry(), place);
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        QVERIFY(!field->isReadOnly());
        QCOMPARE(field->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Both buttons carry an icon. The default flag must sit on "Tamam" alone, since
        // enterRecord() closes the dialog through Return.
        QVERIFY(!button->icon().isNull());
        // "Tamam" is the default button (Enter); Esc closes the dialog anyway.
        QCOMPARE(button->isDefault(), button == kayitf->tamam);
    }
}

void TestPlaces::tabOrderWithinTheGroupAndTheDialog()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32")}));
    // Walked pair by pair, so nine controls make eight steps. What follows the last one leads out
    // of the group and is left open. The read-only fields take part, because read-only text can
    // still be focused and copied.
    const QList<QWidget*> group{ayarf->yerler, ayarf->ekle,   ayarf->duzenle,
                                ayarf->sil,    ayarf->kaydet, ayarf->yukle,
                                ayarf->sehir,  ayarf->enlem,  ayarf->boylam};
    for (qsizetype i = 1; i < group.size(); ++i)
        QVERIFY2(nextFocusable(group[i - 1]) == group[i], qPrintable(group[i]->objectName()));
    // Focus given to the group goes to its list.
    QCOMPARE(ayarf->yersec->focusProxy(), ayarf->yerler);

    // The first button stands at the end again, so the five steps close the ring: Tab in the last
    // field must come back to "Tamam".
    const QList<QWidget*> dialog{kayitf->tamam, kayitf->iptal,  kayitf->sehir,
                                 kayitf->enlem, kayitf->boylam, kayitf->tamam};
    for (qsizetype i = 1; i < dialog.size(); ++i)
        QVERIFY2(nextFocusable(dialog[i - 1]) == dialog[i], qPrintable(dialog[i]->objectName()));
}

// All rows hold the same two places and differ only in their line breaks. KONYA comes first in the
// file, so the expected order can only come from sorting. The bytes are plain ASCII and need no
// conversion to the code page.
void TestPlaces::loadsSortedAndPicksTheFirstPlace_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("CR LF") << QByteArray("KONYA 37.87 32.48\r\nADANA 37.00 35.32\r\n");
    QTest::newRow("LF only") << QByteArray("KONYA 37.87 32.48\nADANA 37.00 35.32\n");
    QTest::newRow("CR only") << QByteArray("KONYA 37.87 32.48\rADANA 37.00 35.32\r");
    QTest::newRow("no break after the last line")
        << QByteArray("KONYA 37.87 32.48\r\nADANA 37.00 35.32");
}

void TestPlaces::loadsSortedAndPicksTheFirstPlace()
{
    QFETCH(QByteArray, file);
    start(file);

    // The list keeps the file's decimal points. Only the main window's fields, checked below, show
    // them in the locale's spelling.
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37.00 35.32", "KONYA 37.87 32.48"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "KONYA"}));
    QCOMPARE(main().yeredit->currentIndex(), 0);
    // The file's points reach the fields as this Turkish desktop's commas.
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,00"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("35,32"));
    // The first item's line is the one "Sil" and "Düzenle" act on; the
    // settings window's fields show no line yet.
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("ADANA 37.00 35.32"));
    // The load selects a line without filling these fields, so an empty field here does not mean
    // that nothing is selected.
    QCOMPARE(ayarf->sehir->text(), QString());
    // The messages are joined into one string so that a failed comparison prints their texts.
    // Several tests below end with the same check that no box was shown.
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::startWithoutPlaces_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file");
    QTest::addColumn<int>("reports");

    // A missing file is reported; an empty one has nothing to complain of.
    QTest::newRow("no file") << std::optional<QByteArray>() << 1;
    // An engaged value that holds no bytes makes start() write a file of length zero, whereas the
    // empty optional above makes it write none.
    QTest::newRow("an empty file") << std::optional<QByteArray>(QByteArray()) << 0;
}

void TestPlaces::startWithoutPlaces()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(int, reports);
    start(file);

    // At most one report while the program starts, and the windows are there.
    QCOMPARE(fixture->dialogs.messages.size(), reports);
    QCOMPARE(ayarf->yerler->count(), 0);
    QCOMPARE(main().yeredit->count(), 0);
    QCOMPARE(main().enlemedit->text(), QString());
    QCOMPARE(main().boylamedit->text(), QString());

    // "Kaydet" writes an empty file, which "Yükle" loads without a report.
    ayarf->kaydet->click();
    // Empty bytes, not the marker that readFile() gives for a missing file, so the save did create
    // a file even with no place to write.
    QCOMPARE(readFile(), QByteArray());
    ayarf->yukle->click();
    QCOMPARE(ayarf->yerler->count(), 0);
    // Still the number from the start: the save has put a file in place, so even in the row
    // without one the second load finds something to read.
    QCOMPARE(fixture->dialogs.messages.size(), reports);
}

void TestPlaces::failedLoadKeepsTheList()
{
    // KONYA is clicked first so that the fields hold something; otherwise their being empty after
    // the failed load would prove nothing.
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    click(QStringLiteral("KONYA 37,87 32,48"));
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("KONYA"));
    // With its file removed the load has to fail. The expectation is that the list, the combo and
    // its pick stay as they were, and that only the settings window's fields are emptied.
    QVERIFY(QFile::remove(folder->filePath(QStringLiteral("yerler.dat"))));

    ayarf->yukle->click();
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32", "KONYA 37,87 32,48"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "KONYA"}));
    QCOMPARE(main().yeredit->currentIndex(), 0);
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(ayarf->enlem->text(), QString());
    QCOMPARE(ayarf->boylam->text(), QString());
}

// A NUL byte in the file ends the list there: the text before it is read as usual, even in the
// middle of a line, and the rest is counted as unread. The columns hold the numbers that the
// message must name.
void TestPlaces::nulEndsTheListAndTheNextSaveKeepsTheOldFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines"); // the list after the load
    QTest::addColumn<int>("endedAt");       // bytes before the NUL; -1 for none
    QTest::addColumn<int>("notRead");

    // The length is passed because a plain C string would end at the NUL inside. Two lines of 19
    // bytes and "KON" make 41 bytes before the NUL; the remaining 95 - 41 = 54 include the NUL
    // itself.
    const QByteArray five("ADANA 37,00 35,32\r\nBURSA 40,19 29,06\r\nKON\0YA 37,87 32,48\r\n"
                          "S\xDDVAS 39,75 37,02\r\nZARA 39,90 37,75\r\n",
                          95);
    QTest::newRow("a NUL inside the third of five lines")
        << five << QStringList{"ADANA 37,00 35,32", "BURSA 40,19 29,06", "KON"} << 41 << 54;
    // Nothing stands before the NUL, so the list is empty and all 20 bytes are unread. An offset
    // of 0 still means a cut, which is why -1 and not 0 marks the row without one.
    QTest::newRow("a NUL first") << QByteArray("\0ADANA 37,00 35,32\r\n", 20) << QStringList{} << 0
                                 << 20;
    // All text is read and only the NUL is left over. The load must still report it, as the file
    // holds a byte that the next save would not write.
    QTest::newRow("a NUL as the last byte")
        << QByteArray("ADANA 37,00 35,32\r\n\0", 20) << QStringList{"ADANA 37,00 35,32"} << 19 << 1;
    QTest::newRow("no NUL") << QByteArray("ADANA 37,00 35,32\r\n")
                            << QStringList{"ADANA 37,00 35,32"} << -1 << 0;
}

void TestPlaces::nulEndsTheListAndTheNextSaveKeepsTheOldFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    QFETCH(int, endedAt);
    QFETCH(int, notRead);
    const bool cut = endedAt >= 0;
    // A backup of long ago, which only a save after a cut load replaces.
    const QByteArray longAgo("ESK\xDD 1 2\r\n");
    // Done by hand instead of through start(), because the old backup must lie in the folder
    // before the program starts and loads.
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    {
        QFile out(folder->filePath(QStringLiteral("yerler.dat.bak")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(longAgo), longAgo.size());
    }
    QVERIFY(QDir::setCurrent(folder->path()));
    writeFile(file);
    fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                               PlacesFolder::AsItStands);
    const QString placesPath = folder->filePath(QStringLiteral("yerler.dat"));
    const QString backupPath = folder->filePath(QStringLiteral("yerler.dat.bak"));
    // The placeholders take, in order, the file, the bytes before the NUL, the bytes from the NUL
    // on, and the backup. For the row with five lines that is 41 and 54, together the whole file.
    const QString loadMessage =
        QStringLiteral("%1 dosyasında, başından %2 bayt sonra bir NUL baytı var: yerler orada "
                       "bitiyor, NUL ile ardından gelen %3 bayt okunmadı. İlk \"Kaydet\" eski "
                       "dosyayı olduğu gibi %4 olarak saklar.")
            .arg(placesPath)
            .arg(endedAt)
            .arg(notRead)
            .arg(backupPath);
    const QString savedMessage =
        QStringLiteral("Yerler kaydedildi. Eski dosya olduğu gibi %1 olarak saklandı.")
            .arg(backupPath);

    // The load says where the text ended and how much was left unread.
    QCOMPARE(listLines(ayarf->yerler), lines);
    QCOMPARE(fixture->dialogs.messages, cut ? QStringList{loadMessage} : QStringList{});

    // The first save keeps the whole old file beside it, and says so.
    fixture->dialogs.messages.clear();
    // The added place makes the list differ from what was loaded, so the file written next cannot
    // be mistaken for the old one.
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("VAN"),
                QStringLiteral("38,49"), QStringLiteral("43,38"));
    ayarf->kaydet->click();
    // After a cut load the backup must equal the old file byte for byte, including everything
    // behind the NUL that the list never showed. After a clean load the backup already there is
    // not touched.
    QCOMPARE(readFile(QStringLiteral("yerler.dat.bak")), cut ? file : longAgo);
    QCOMPARE(fixture->dialogs.messages, cut ? QStringList{savedMessage} : QStringList{});
    // The program's own file now holds just the list, so the part behind the NUL survives in the
    // backup only.
    QCOMPARE(readFile(), placesFile(listLines(ayarf->yerler)));

    // A later save, and one after a clean load, leave the backup alone.
    const QByteArray mended("YEDEK 1 2\r\n");
    // The backup is exchanged for one with contents of its own, so that any further write to it
    // would show up in the comparison below.
    QVERIFY(QFile::remove(backupPath));
    {
        QFile out(backupPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QCOMPARE(out.write(mended), mended.size());
    }
    fixture->dialogs.messages.clear();
    // The first of these saves follows a save, the second a clean load. Both must leave the backup
    // alone, which shows that one save uses up the state left by a cut load.
    ayarf->kaydet->click();
    ayarf->yukle->click();
    ayarf->kaydet->click();
    QCOMPARE(readFile(QStringLiteral("yerler.dat.bak")), mended);
    QCOMPARE(fixture->dialogs.messages, QStringList{});

    // The next cut load makes the next save replace it.
    writeFile(file);
    // No question about unsaved places appears, because the list was saved just before. The two
    // messages must come in this order: the load tells of the cut, then the save tells of the
    // backup.
    ayarf->yukle->click();
    ayarf->kaydet->click();
    QCOMPARE(readFile(QStringLiteral("yerler.dat.bak")), cut ? file : mended);
    QCOMPARE(fixture->dialogs.messages,
             cut ? (QStringList{loadMessage, savedMessage}) : QStringList{});
}

// A named pipe lies where the file is expected. The program has to refuse it in both directions,
// with the same reason, and go on running.
void TestPlaces::fifoInPlaceOfTheFileIsReported()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
    // The absolute path is taken because the messages below are expected to name the file in full.
    const QString fifo = QDir::current().absoluteFilePath(QStringLiteral("yerler.dat"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString refused =
        QStringLiteral("%1: düzenli bir dosya değil (adlandırılmış boru (FIFO)).").arg(fifo);
    const QString notOpened = QStringLiteral("Dosya açılamadı: ") + refused;

    // The load at start and "Yükle" each report it in the box, and the
    // windows come up without places.
    {
        // An ordinary open of a FIFO for reading waits until the other side is opened. The partner
        // stands for that side during both loads, the one at the start and the one by the button.
        FifoPartner partner(fifo, FifoPartner::Writer);
        QVERIFY(partner.ready());
        fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                                   PlacesFolder::AsItStands);
        // Exactly one box after the start; the click that follows adds the second with the same
        // text.
        QCOMPARE(fixture->dialogs.messages, QStringList{notOpened});
        ayarf->yukle->click();
    }
    QCOMPARE(fixture->dialogs.messages, (QStringList{notOpened, notOpened}));
    QCOMPARE(ayarf->yerler->count(), 0);
    QCOMPARE(main().yeredit->count(), 0);

    // "Kaydet" leaves the FIFO as it is.
    ayarf->yerler->addItem(QStringLiteral("ADANA 37,00 35,32"));
    {
        // The direction is reversed for the save, which would open the pipe for writing.
        FifoPartner partner(fifo, FifoPartner::Reader);
        QVERIFY(partner.ready());
        ayarf->kaydet->click();
    }
    QCOMPARE(fixture->dialogs.messages.size(), 3);
    // The reason is the one the loads gave, set between the save's own beginning and the assurance
    // that the old file is still there.
    QCOMPARE(fixture->dialogs.messages.last(),
             QStringLiteral("Yerler kaydedilemedi: ") + refused +
                 QStringLiteral(" Eski dosya olduğu gibi duruyor."));
    struct stat info = {};
    // lstat() looks at the directory entry itself, so it shows that the save did not put a regular
    // file or a link in the pipe's place.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestPlaces::savesSortedLinesWithCrLf()
{
    // The file comes with bare LF breaks, out of order and without a last break. None of that may
    // survive the save, which writes sorted lines that each end in CR LF.
    start(QByteArray("KONYA 37,87 32,48\nADANA 37,00 35,32"));
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("izmir"),
                QStringLiteral("38,42"), QStringLiteral("27,14"));

    ayarf->kaydet->click();
    // The typed "izmir" is stored as İZMİR, with 0xDD for each 'İ', and sorts between ADANA and
    // KONYA. A hexadecimal escape runs on over hexadecimal digits; here Z and R end it.
    QCOMPARE(readFile(), QByteArray("ADANA 37,00 35,32\r\n"
                                    "\xDDZM\xDDR 38,42 27,14\r\n"
                                    "KONYA 37,87 32,48\r\n"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

// The expected order is the same in every row: the names are Turkish, so the desktop's locale must
// not change how they are sorted.
void TestPlaces::sortsInTurkishOrder_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::newRow("Turkish") << kTurkish;
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany);
    QTest::newRow("C") << QLocale::c();
}

void TestPlaces::sortsInTurkishOrder()
{
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    const QStringList sorted{
        "adana 37,00 35,32",   "CEYHAN 37,03 35,81",    "CİZRE 37,33 42,19",
        "ÇANKIRI 40,60 33,61", "ÇORUM 40,55 34,95",     "DENİZLİ 37,78 29,09",
        "IĞDIR 39,92 44,04",   "İZMİR 38,42 27,14",     "izmit 40,77 29,92",
        "SİVAS 39,75 37,02",   "ŞANLIURFA 37,16 38,80", "UŞAK 38,68 29,41",
        "ÜNYE 41,13 37,29",    "ZONGULDAK 41,45 31,79",
    };
    // Reversed and then swapped at two places, so the input is neither sorted nor the exact
    // reverse, which a mere turning round could put right.
    QStringList shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    shuffled.swapItemsAt(0, 5);
    start(placesFile(shuffled));

    QCOMPARE(listLines(ayarf->yerler), sorted);
    QStringList cities;
    for (const QString& line : sorted)
        cities.append(placeCity(line));
    QCOMPARE(comboItems(main().yeredit), cities);

    // An added place takes its Turkish place too.
    const QString separator = locale.decimalPoint();
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("çine"),
                "37" + separator + "61", "28" + separator + "06");
    // ÇİNE belongs after ÇANKIRI, which has index 3, and before ÇORUM, so it takes index 4. The
    // numbers are typed with the locale's own separator, so the stored line keeps them as typed.
    QCOMPARE(listLines(ayarf->yerler).indexOf("ÇİNE 37" + separator + "61 28" + separator + "06"),
             4);
    QCOMPARE(comboItems(main().yeredit).indexOf(QStringLiteral("ÇİNE")), 4);
}

void TestPlaces::clickingALineShowsItsFields()
{
    // The KONYA line has two blanks before its longitude. The list keeps both, while the field
    // must show the longitude without one.
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87  32,48")}));
    click(QStringLiteral("KONYA 37,87  32,48"));
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("KONYA"));
    QCOMPARE(ayarf->enlem->text(), QStringLiteral("37,87"));
    QCOMPARE(ayarf->boylam->text(), QStringLiteral("32,48"));
    // A click moves the list's selection and nothing of the main window.
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("ADANA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,00"));

    // The keys move the selection too.
    QTest::keyClick(ayarf->yerler, Qt::Key_Up);
    // Up goes from KONYA to the row above. The fields follow the list's selection, however it was
    // moved.
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("ADANA"));
}

// Each row types three texts and names the list expected afterwards. Three outcomes are told
// apart: a line is added, the dialog closes without adding one, or it refuses and stays open.
void TestPlaces::addThroughTheDialog_data()
{
    QTest::addColumn<QStringList>("typed"); // city, latitude, longitude
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<QStringList>("lines");
    // The box "Tamam" shows when it refuses the fields and stays open; empty
    // when it takes them (or ignores them) and closes.
    QTest::addColumn<QString>("refusal");

    const QString adana = QStringLiteral("ADANA 37,00 35,32");
    const QString konya = QStringLiteral("KONYA 37,87 32,48");
    QTest::newRow("in its sorted place") << QStringList{"bursa", "40,19", "29,06"} << true
                                         << QStringList{adana, "BURSA 40,19 29,06", konya} << "";
    // The fields are joined as they are: the blank typed after the city and the joining blank make
    // two. "x" is no number and is stored all the same, in upper case; whether a text converts is
    // found out only when it is calculated with.
    QTest::newRow("fields joined by one blank each, as typed")
        << QStringList{"bursa ", "40,19", "x"} << true
        << QStringList{adana, "BURSA  40,19 X", konya} << "";
    QTest::newRow("a city of two words")
        << QStringList{"afyon karahisar", "38,75", "30,54"} << true
        << QStringList{adana, "AFYON KARAHİSAR 38,75 30,54", konya} << "";
    // Equal lines are not merged, so the same place may stand in the list, and in the combo, more
    // than once.
    QTest::newRow("a duplicate is kept")
        << QStringList{"adana", "37,00", "35,32"} << true << QStringList{adana, adana, konya} << "";
    // An empty field is ignored: "Tamam" closes the dialog with Accepted but no line is added. A
    // field of blanks only, in the rows below, is refused with a message instead.
    QTest::newRow("an empty field adds nothing")
        << QStringList{"bursa", "", "29,06"} << true << QStringList{adana, konya} << "";
    QTest::newRow("Esc adds nothing")
        << QStringList{"bursa", "40,19", "29,06"} << false << QStringList{adana, konya} << "";
    QTest::newRow("a city of blanks only") << QStringList{"   ", "41", "29"} << true
                                           << QStringList{adana, konya} << "Şehir boş olamaz.";
    QTest::newRow("a latitude of blanks only") << QStringList{"bursa", " ", "29,06"} << true
                                               << QStringList{adana, konya} << "Enlem boş olamaz.";
    // The message names the upper-case letter because the field changes the text while it is
    // typed. Only one letter is named, the first one that the code page cannot hold.
    QTest::newRow("a letter the code page lacks, in the city")
        << QStringList{"łódź", "51,77", "19,46"} << true << QStringList{adana, konya}
        << "Bu yer kaydedilemez: Şehir alanındaki 'Ł' (U+0141) karakteri Windows-1254 kod "
           "sayfasında yok.";
    QTest::newRow("a sign the code page lacks, in the longitude")
        << QStringList{"bursa", "40,19", "29→06"} << true << QStringList{adana, konya}
        << "Bu yer kaydedilemez: Boylam alanındaki '→' (U+2192) karakteri Windows-1254 kod "
           "sayfasında yok.";
}

void TestPlaces::addThroughTheDialog()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, pressOk);
    QFETCH(QStringList, lines);
    QFETCH(QString, refusal);
    start(placesFile({QStringLiteral("KONYA 37,87 32,48"), QStringLiteral("ADANA 37,00 35,32")}));
    // The dialog opens empty for a new record, whatever it showed before.
    kayitf->sehir->setText(QStringLiteral("ESKİ"));

    // What the dialog shows is copied out and checked after it has closed. A check that fails
    // returns from the function it stands in, here the callback, and would leave the dialog open.
    QString caption;
    bool openedEmpty = false;
    bool openAfterOk = false;
    QStringList shownBeforeOk;
    QStringList shownAfterOk;
    const int result = withRecordDialog(
        [] { ayarf->ekle->click(); },
        [&] {
            caption = kayitf->windowTitle();
            // Taken before the first key press; this is what the old text put into the city field
            // is for.
            openedEmpty = kayitf->sehir->text().isEmpty() && kayitf->enlem->text().isEmpty() &&
                          kayitf->boylam->text().isEmpty();
            type(kayitf->sehir, typed[0]);
            type(kayitf->enlem, typed[1]);
            type(kayitf->boylam, typed[2]);
            if (!pressOk) {
                QTest::keyClick(kayitf->boylam, Qt::Key_Escape);
                return;
            }
            shownBeforeOk = {kayitf->sehir->text(), kayitf->enlem->text(), kayitf->boylam->text()};
            QTest::mouseClick(kayitf->tamam, Qt::LeftButton);
            // The click is delivered before mouseClick() returns, so a dialog still visible here
            // has refused the fields.
            openAfterOk = kayitf->isVisible();
            shownAfterOk = {kayitf->sehir->text(), kayitf->enlem->text(), kayitf->boylam->text()};
            // A refused dialog has to be closed from here, or `open` would not return. This gives
            // the result Rejected, which the check below expects for a refusal as well as for Esc.
            if (openAfterOk)
                kayitf->reject();
        });

    QCOMPARE(caption, QStringLiteral("Yeni Kayıt"));
    QVERIFY(openedEmpty);
    const bool refused = !refusal.isEmpty();
    QCOMPARE(openAfterOk, refused);
    QCOMPARE(result, int(pressOk && !refused ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(listLines(ayarf->yerler), lines);
    // Only the number is compared, as the combo shows cities and not lines. It must grow and stay
    // the same together with the list.
    QCOMPARE(comboItems(main().yeredit).size(), lines.size());
    QCOMPARE(fixture->dialogs.messages, refused ? QStringList{refusal} : QStringList{});
    // A refusal leaves the fields as typed, for the operator to mend.
    if (refused)
        QCOMPARE(shownAfterOk, shownBeforeOk);
    // Whatever "Tamam" took, "Kaydet" can save.
    ayarf->kaydet->click();
    // Still just the refusal, if there was one: the save adds no message, so each text that was
    // taken can be written in the code page.
    QCOMPARE(fixture->dialogs.messages.size(), refused ? 1 : 0);
}

void TestPlaces::editReplacesTheSelectedLine()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    click(QStringLiteral("KONYA 37,87 32,48"));

    // The dialog opens with the clicked line's fields.
    QStringList shown;
    QString caption;
    const int result = withRecordDialog(
        [] { ayarf->duzenle->click(); },
        [&] {
            caption = kayitf->windowTitle();
            shown = {kayitf->sehir->text(), kayitf->enlem->text(), kayitf->boylam->text()};
            // Only the latitude is replaced: the first key press takes the place of the selected
            // text. The other two fields go back as the dialog showed them.
            kayitf->enlem->selectAll();
            type(kayitf->enlem, QStringLiteral("38,00"));
            QTest::mouseClick(kayitf->tamam, Qt::LeftButton);
        });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(caption, QStringLiteral("Kayıt Düzenle"));
    QCOMPARE(shown, (QStringList{"KONYA", "37,87", "32,48"}));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "KONYA 38,00 32,48", "SİVAS 39,75 37,02"}));
    // The selection moves with the line, so a second edit replaces it again.
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("KONYA 38,00 32,48"));
    // The fields show the edited line, so a second "Düzenle" starts from it
    // and "Tamam" at once writes it back unchanged.
    QCOMPARE((QStringList{ayarf->sehir->text(), ayarf->enlem->text(), ayarf->boylam->text()}),
             (QStringList{"KONYA", "38,00", "32,48"}));
    // The dialog is confirmed without typing. The fields must by now hold the edited line, or the
    // old latitude 37,87 would be written back.
    QCOMPARE(withRecordDialog([] { ayarf->duzenle->click(); },
                              [] { QTest::mouseClick(kayitf->tamam, Qt::LeftButton); }),
             int(QDialog::Accepted));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "KONYA 38,00 32,48", "SİVAS 39,75 37,02"}));

    // A new city takes its own sorted place.
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("ağrı"),
                QStringLiteral("39,72"), QStringLiteral("43,05"));
    // An edit is a removal and a sorted insertion: KONYA was the second of three, and AĞRI takes
    // its place after ADANA because Ğ follows D.
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "AĞRI 39,72 43,05", "SİVAS 39,75 37,02"}));
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("AĞRI 39,72 43,05"));
    QCOMPARE((QStringList{ayarf->sehir->text(), ayarf->enlem->text(), ayarf->boylam->text()}),
             (QStringList{"AĞRI", "39,72", "43,05"}));

    // With no line selected an edit only adds.
    ayarf->silClick(ayarf->sil);
    // The delete just before took AĞRI away and left no line selected, so the edit has nothing to
    // replace. The list grows back to three, and the new line is not selected.
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("BURSA"),
                QStringLiteral("40,19"), QStringLiteral("29,06"));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "BURSA 40,19 29,06", "SİVAS 39,75 37,02"}));
    QCOMPARE(selectedLine(ayarf->yerler), std::nullopt);
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::deleteRemovesTheSelectedLine()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    click(QStringLiteral("KONYA 37,87 32,48"));

    ayarf->sil->click();
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32"}));
    // No neighbour takes over the selection, so a second click on "Sil" cannot remove another line
    // by accident.
    QCOMPARE(selectedLine(ayarf->yerler), std::nullopt);
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(ayarf->enlem->text(), QString());
    QCOMPARE(ayarf->boylam->text(), QString());

    // With none selected it only empties the fields.
    ayarf->sehir->setText(QStringLiteral("ADANA"));
    ayarf->sil->click();
    // The text put into the city field names a line that exists. The delete goes by the selection
    // and not by the fields, so the line stays.
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32"}));
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

// Each row gives a text and a cursor set from code, the keys then typed, and the text and cursor
// expected. The cursor is checked because rewriting a field's text could throw it to the end.
void TestPlaces::typedTextTurnsUpperCase_data()
{
    QTest::addColumn<QString>("shown"); // before typing, the cursor at its end
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<QLocale>("locale"); // the desktop's

    QTest::newRow("dotted i") << "" << 0 << "izmir"
                              << "İZMİR" << 5 << kTurkish;
    QTest::newRow("dotless ı") << "" << 0 << "ığdır"
                               << "IĞDIR" << 5 << kTurkish;
    // The names have 9, 4, 4 and 6 letters; with three blanks between them that puts the cursor at
    // 26.
    QTest::newRow("other Turkish letters") << "" << 0 << "çanakkale şile ünye ödemiş"
                                           << "ÇANAKKALE ŞİLE ÜNYE ÖDEMİŞ" << 26 << kTurkish;
    QTest::newRow("numbers stay") << "" << 0 << "37,5"
                                  << "37,5" << 4 << kTurkish;
    // The letter goes in before the R, and the cursor must stand right behind it, at 4 and not at
    // the end, 5.
    QTest::newRow("typed inside the text") << "İZMR" << 3 << "i"
                                           << "İZMİR" << 4 << kTurkish;
    // Nothing is typed, so this row shows that only the operator's typing changes case. Lines
    // loaded in lower case can therefore be shown as they are.
    QTest::newRow("a text set from code stays as it is") << "konya" << 5 << ""
                                                         << "konya" << 5 << kTurkish;
    // Place names are Turkish whatever the desktop speaks.
    QTest::newRow("dotted i in US English")
        << "" << 0 << "izmir"
        << "İZMİR" << 5 << QLocale(QLocale::English, QLocale::UnitedStates);
    QTest::newRow("dotted and dotless i in C") << "" << 0 << "iğdır"
                                               << "İĞDIR" << 5 << QLocale::c();
    QTest::newRow("other Turkish letters in German")
        << "" << 0 << "çanakkale şile ünye"
        << "ÇANAKKALE ŞİLE ÜNYE" << 19 << QLocale(QLocale::German, QLocale::Germany);
}

void TestPlaces::typedTextTurnsUpperCase()
{
    QFETCH(QString, shown);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, cursorAfter);
    QFETCH(QLocale, locale);
    QLocale::setDefault(locale);
    start(std::nullopt);

    kayitf->show();
    // The dialog is shown without being modal, so the test goes on beside it and no timer is
    // needed to act on it.
    QVERIFY(QTest::qWaitForWindowExposed(kayitf));
    // All three fields follow the same rule, the two for numbers as well, and each starts from the
    // same text and cursor.
    for (QLineEdit* field : {kayitf->sehir, kayitf->enlem, kayitf->boylam}) {
        field->setText(shown);
        field->setCursorPosition(cursor);
        type(field, typed);
        QCOMPARE(field->text(), result);
        QCOMPARE(field->cursorPosition(), cursorAfter);
    }
    kayitf->hide();
}

void TestPlaces::comboFollowsAnAdd()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    pick(QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));
    // The operator's own texts stay until a pick.
    main().enlemedit->setText(QStringLiteral("40"));

    // ANKARA sorts in before KONYA, which moves from index 1 to index 2. The pick has to follow
    // the place and not the number, and the typed "40" must not be overwritten by the shift.
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("ANKARA"),
                QStringLiteral("39,93"), QStringLiteral("32,86"));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "ANKARA", "KONYA", "SİVAS"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("40"));

    const QList<QStringList> places{{"ADANA", "37,00", "35,32"},
                                    {"ANKARA", "39,93", "32,86"},
                                    {"KONYA", "37,87", "32,48"},
                                    {"SİVAS", "39,75", "37,02"}};
    // After the insertion every item is picked once, to prove that each still leads to its own
    // line and not to the one that had its index before.
    for (const QStringList& place : places) {
        pick(place[0]);
        QCOMPARE(main().enlemedit->text(), place[1]);
        QCOMPARE(main().boylamedit->text(), place[2]);
        // Joined with blanks, the three texts make the list's line again. The pick must have
        // selected just that line, since "Sil" and "Düzenle" act on it.
        QCOMPARE(selectedLine(ayarf->yerler), place.join(QLatin1Char(' ')));
    }
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboFollowsAnEdit()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    pick(QStringLiteral("KONYA"));

    // The pick selected KONYA's line; the edit replaces it and the item,
    // renamed, stays picked without a change to the main window's fields.
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("TOKAT"),
                QStringLiteral("40,31"), QStringLiteral("36,55"));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "SİVAS 39,75 37,02", "TOKAT 40,31 36,55"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "SİVAS", "TOKAT"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("TOKAT"));
    // Still KONYA's latitude: the item was renamed but not picked again. The next pick, of an item
    // that is already current, is what brings in the new numbers.
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));

    pick(QStringLiteral("TOKAT"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("40,31"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("36,55"));

    // An edit of another line leaves the pick where it is.
    click(QStringLiteral("ADANA 37,00 35,32"));
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("ZARA"),
                QStringLiteral("39,90"), QStringLiteral("37,75"));
    // ADANA goes from the front and ZARA comes in at the end, so TOKAT moves from index 2 to 1
    // without being touched.
    QCOMPARE(comboItems(main().yeredit), (QStringList{"SİVAS", "TOKAT", "ZARA"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("TOKAT"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboFollowsADelete()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));

    // Another line goes: the pick stays.
    pick(QStringLiteral("SİVAS"));
    click(QStringLiteral("ADANA 37,00 35,32"));
    // The selected line is ADANA, while the combo stands on SİVAS. Deleting the first place moves
    // SİVAS from index 2 to 1, and it must stay the current item.
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"KONYA", "SİVAS"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("SİVAS"));

    // The picked line goes: nothing is picked, the main window keeps its texts.
    pick(QStringLiteral("SİVAS"));
    // The pick before has selected the picked place's own line in the list, so this delete takes
    // exactly that one.
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"KONYA"}));
    // The combo must not slide to a neighbour, since the fields still hold the deleted place's
    // numbers and would then stand beside the wrong city.
    QCOMPARE(main().yeredit->currentIndex(), -1);
    QCOMPARE(main().enlemedit->text(), QStringLiteral("39,75"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("37,02"));

    // The last item is still its own place.
    pick(QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

// KONYA is picked before each load. The pick survives only if the same whole line is in the new
// file; the city's name alone is not enough.
void TestPlaces::comboFollowsALoad_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("picked"); // the combo's text after the load, empty for none

    QTest::newRow("the picked line is in the file")
        << QStringList{"ZARA 39,90 37,75", "KONYA 37,87 32,48", "AFYON 38,76 30,54"} << "KONYA";
    // Either of the two equal lines may stand for the pick, so the row expects the name and does
    // not say which item is current.
    QTest::newRow("the picked line is in the file twice")
        << QStringList{"KONYA 37,87 32,48", "KONYA 37,87 32,48"} << "KONYA";
    // The latitude differs by 0.01, so this is another place of the same name, and the fields
    // still hold the old one's numbers. No item may be current.
    QTest::newRow("only its city is in the file")
        << QStringList{"KONYA 37,88 32,48", "AFYON 38,76 30,54"} << "";
    QTest::newRow("an empty file") << QStringList{} << "";
}

void TestPlaces::comboFollowsALoad()
{
    QFETCH(QStringList, file);
    QFETCH(QString, picked);
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    pick(QStringLiteral("KONYA"));

    writeFile(placesFile(file));
    ayarf->yukleClick(ayarf->yukle);
    QCOMPARE(main().yeredit->currentText(), picked);
    QCOMPARE(main().yeredit->count(), file.size());
    // The operator's fields do not change in any row, not even when the picked place is gone from
    // the file.
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));

    // Every item gives its own line's place.
    for (int index = 0; index < main().yeredit->count(); ++index) {
        // Picked by index and not through pick(), as two items may have the same name. The signal
        // is again emitted by hand.
        main().yeredit->setCurrentIndex(index);
        emit main().yeredit->activated(index);
        const std::optional<QString> line = selectedLine(ayarf->yerler);
        QVERIFY(line.has_value());
        QCOMPARE(placeCity(*line), main().yeredit->itemText(index));
        // The files here use the decimal comma of the Turkish default, so the latitude from the
        // line and the text of the field are the same.
        QCOMPARE(main().enlemedit->text(), placeFieldsForCalculation(*line).latitude);
    }
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboItemsStandForTheirOwnLines()
{
    // Two places of one name, and a line that sorts before its city's place
    // in the list but not in the combo.
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("ADANA 36,99 35,33"),
                      QStringLiteral(" ZARA 39,90 37,75"), QStringLiteral("BURSA 40,19 29,06")}));
    // The line with a leading blank stands first in the list, but its city ZARA comes last in the
    // combo. An item's index is therefore not the row of its line.
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "ADANA", "BURSA", "ZARA"}));

    pick(QStringLiteral("ZARA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("39,90"));
    // The second ADANA is read first, so that the test ends on the first one, 36,99, and leaves it
    // picked for the delete that follows.
    pick(QStringLiteral("ADANA"), 1);
    const QString second = main().enlemedit->text();
    pick(QStringLiteral("ADANA"), 0);
    const QString first = main().enlemedit->text();
    QCOMPARE((QStringList{first, second}), (QStringList{"36,99", "37,00"}));

    // Deleting the picked one of the two leaves the other, unpicked.
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "BURSA", "ZARA"}));
    QCOMPARE(main().yeredit->currentIndex(), -1);
    pick(QStringLiteral("ADANA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,00"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::citiesOfTwoWords()
{
    start(placesFile({QStringLiteral("KAHRAMAN MARAŞ 37,58 36,93"),
                      QStringLiteral("AFYON KARAHİSAR 38,75 30,54"),
                      QStringLiteral("AFYON 38,76 30,54")}));
    // AFYON comes before the longer name that begins with it. Each of the two has to lead to its
    // own line, 38,76 for the one and 38,75 for the other.
    QCOMPARE(comboItems(main().yeredit),
             (QStringList{"AFYON", "AFYON KARAHİSAR", "KAHRAMAN MARAŞ"}));

    pick(QStringLiteral("AFYON KARAHİSAR"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("38,75"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("30,54"));
    pick(QStringLiteral("KAHRAMAN MARAŞ"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,58"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("36,93"));

    click(QStringLiteral("AFYON KARAHİSAR 38,75 30,54"));
    QCOMPARE((QStringList{ayarf->sehir->text(), ayarf->enlem->text(), ayarf->boylam->text()}),
             (QStringList{"AFYON KARAHİSAR", "38,75", "30,54"}));
    // "Düzenle" opens with the whole name, and "Tamam" writes the line back as it was.
    QStringList shown;
    // The result needs no check here: the unchanged list below shows that the whole name came
    // back, and did not lose its second word to the latitude.
    withRecordDialog(
        [] { ayarf->duzenle->click(); },
        [&] {
            shown = {kayitf->sehir->text(), kayitf->enlem->text(), kayitf->boylam->text()};
            QTest::mouseClick(kayitf->tamam, Qt::LeftButton);
        });
    QCOMPARE(shown, (QStringList{"AFYON KARAHİSAR", "38,75", "30,54"}));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"AFYON 38,76 30,54", "AFYON KARAHİSAR 38,75 30,54",
                          "KAHRAMAN MARAŞ 37,58 36,93"}));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

// Files travel between desktops, so each locale gets a file with points and one with commas, and
// must show both in its own spelling. Texts that cannot be read as one number stay as they are.
void TestPlaces::placesReachTheFieldsInTheLocalesSpelling_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("latitude"); // as the file holds it
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("shownLatitude"); // the main window's fields
    QTest::addColumn<QString>("shownLongitude");
    QTest::addColumn<QString>("refused"); // the box "Hesapla" shows; empty when it converts

    for (const auto& [name, locale] : desktopLocales()) {
        const QString own = locale.decimalPoint();
        for (const QString& file : {QStringLiteral("."), QStringLiteral(",")}) {
            QTest::addRow("%s, %s in the file", name, file == u"." ? "point" : "comma")
                << locale << "37" + file + "87"
                << "32" + file + "48"
                << "37" + own + "87"
                << "32" + own + "48" << QString();
        }
        // A latitude or longitude is never in the thousands: three decimals
        // after the locale's group separator are decimals too. A text with
        // both separators stays as the file has it and is refused as ever.
        const QString grouped = "37" + locale.groupSeparator() + "870";
        QTest::addRow("%s, three decimals after the group separator", name)
            << locale << grouped << "32" + own + "85"
            << "37" + own + "870"
            << "32" + own + "85" << QString();
        // With a point and a comma in one text there is no single decimal sign to replace, so the
        // longitude reaches the field unchanged. The latitude is good, so the refusal can only be
        // about the longitude.
        QTest::addRow("%s, both separators", name)
            << locale << "39" + own + "9"
            << "1.032,5"
            << "39" + own + "9"
            << "1.032,5" << invalidFloatText(QStringLiteral("1.032,5"));
    }
}

void TestPlaces::placesReachTheFieldsInTheLocalesSpelling()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, shownLatitude);
    QFETCH(QString, shownLongitude);
    QFETCH(QString, refused);
    QLocale::setDefault(locale);
    const QString line = "KONYA " + latitude + ' ' + longitude;
    // Kept as bytes so that the file can be compared after the pick: the respelling belongs to the
    // fields alone.
    const QByteArray file = placesFile({QStringLiteral("ADANA 37,00 35,32"), line});
    start(file);

    pick(QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), shownLatitude);
    QCOMPARE(main().boylamedit->text(), shownLongitude);
    // The list and the file stay as they were.
    QCOMPARE(selectedLine(ayarf->yerler), line);
    QCOMPARE(readFile(), file);

    // "Hesapla", the average tilt and a tick of automatic run read them.
    main().formulbul->click();
    // Taken right after the calculation, before the settings window and the tick have a chance to
    // calculate with the same values again.
    const long double noon = main().ogleyuksekligi;
    ayarf->show();
    ayarf->hesapla->click();
    ayarf->hide();
    // The tick is emitted directly, so the test need not wait for the timer or set the automatic
    // run going.
    emit main().engine().otomatikcalistirtmr->tick();
    if (!refused.isEmpty()) {
        // One box comes from the main window's button and one from the settings window's. The tick
        // adds no third box: its refusal goes to status panel 1, so an unattended run is not held
        // up by a dialog.
        QCOMPARE(fixture->dialogs.messages, (QStringList{refused, refused}));
        QCOMPARE(main().Durum->panelText(1), refused);
        return;
    }
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
    QVERIFY2(!main().Durum->panelText(1).contains(QLatin1String("not a valid")),
             qPrintable(main().Durum->panelText(1)));
    // Konya's noon sun at midsummer: about 90 - 37.87 + 23.44.
    QVERIFY2(qAbs(noon - 75.58L) < 0.01L, qPrintable(QString::number(double(noon))));
    QVERIFY(!ayarf->sonuclbl->text().isEmpty());

    // What the operator types is read in the locale's spelling only.
    const QString typed =
        QString(shownLatitude).replace(locale.decimalPoint(), otherSeparator(locale));
    main().enlemedit->setText(typed);
    main().formulbul->click();
    QCOMPARE(fixture->dialogs.messages, QStringList{invalidFloatText(typed)});
}

// The counterpart for typed places: whichever separator the operator uses, the stored line has the
// locale's own. With "38.42" typed on a Turkish desktop the line reads "İZMİR 38,42 27,14".
void TestPlaces::recordDialogStoresTheLocalesSpelling_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("latitude"); // as typed
    QTest::addColumn<QString>("longitude");
    QTest::addColumn<QString>("line");    // the line the list and the file get
    QTest::addColumn<QString>("refused"); // the box "Hesapla" shows; empty when it converts

    for (const auto& [name, locale] : desktopLocales()) {
        const QString own = locale.decimalPoint();
        for (const QString& typed : {QStringLiteral("."), QStringLiteral(",")}) {
            QTest::addRow("%s, %s typed", name, typed == u"." ? "point" : "comma")
                << locale << "38" + typed + "42"
                << "27" + typed + "14"
                << "İZMİR 38" + own + "42 27" + own + "14" << QString();
        }
        // Three decimals behind the group separator, "38.420" on a Turkish desktop, are stored as
        // "38,420" and neither grouped nor shortened.
        const QString grouped = "38" + locale.groupSeparator() + "420";
        QTest::addRow("%s, three decimals after the group separator", name)
            << locale << grouped << "27" + own + "14"
            << "İZMİR 38" + own + "420 27" + own + "14" << QString();
    }
}

void TestPlaces::recordDialogStoresTheLocalesSpelling()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QFETCH(QString, line);
    QFETCH(QString, refused);
    QLocale::setDefault(locale);
    const QString other = otherSeparator(locale);
    const QString own = locale.decimalPoint();
    // The place that is loaded is written with the separator this locale does not use, so a line
    // that is changed without an edit would be noticed.
    start(placesFile({"ADANA 37" + other + "00 35" + other + "32"}));

    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("izmir"), latitude,
                longitude);
    ayarf->kaydet->click();
    // The save writes the ADANA line just as it was loaded. Only the line that went through the
    // dialog has the locale's spelling.
    QCOMPARE(readFile(), placesFile({"ADANA 37" + other + "00 35" + other + "32", line}));

    pick(QStringLiteral("İZMİR"));
    main().formulbul->click();
    QCOMPARE(fixture->dialogs.messages, refused.isEmpty() ? QStringList{} : QStringList{refused});

    // An edit of a line written in another locale stores it in this one's.
    click("ADANA 37" + other + "00 35" + other + "32");
    // The dialog is opened and confirmed without a key press. This alone is enough to respell the
    // line, since "Tamam" stores the fields in the locale's spelling.
    QCOMPARE(withRecordDialog([] { ayarf->duzenle->click(); },
                              [] { QTest::mouseClick(kayitf->tamam, Qt::LeftButton); }),
             int(QDialog::Accepted));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37" + own + "00 35" + own + "32", line}));
}

namespace {

// What the operator does to the list before it is to be thrown away.
enum class Change
{
    // The list is left as loaded, which gives the rows in which no question may be asked.
    None,
    Add,
    Edit,
    Delete,
    AddAndDelete, // the list comes back to what was loaded
    AddAndSave,
};

// What throws the list away.
enum class Ending
{
    Load,
    Close,
    CloseAnsweredNo, // "Çıkmak istiyormusunuz?" answered Hayır
};

} // namespace

// QTest carries the columns as QVariant, which needs these types declared. The declarations
// specialise a template and so must stand outside the unnamed namespace and before the first use
// as a column.
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Dialogs::Answer)

void TestPlaces::unsavedPlacesAreAskedAbout_data()
{
    // A row pairs a change with what then threatens the list, and with the answer waiting in case
    // a question comes. Where no question is expected the answer stays unused, and the comparison
    // of the questions would reveal one asked in vain.
    QTest::addColumn<Change>("change");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<Dialogs::Answer>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("fileChanged"); // the changed list is in the file
    QTest::addColumn<bool>("listKept");    // the changed list is still the list
    QTest::addColumn<bool>("closed");

    using A = Dialogs::Answer;
    QTest::newRow("nothing changed, load")
        << Change::None << Ending::Load << A::Cancel << false << false << false << false << false;
    // The save comes before the load, so the load reads back the changed list: file and list both
    // hold the added place.
    QTest::newRow("added, load, Evet")
        << Change::Add << Ending::Load << A::Yes << false << true << true << true << false;
    // The changes are given up: the file is untouched, and the load puts the list back to what it
    // holds.
    QTest::newRow("added, load, Hayır")
        << Change::Add << Ending::Load << A::No << false << true << false << false << false;
    QTest::newRow("added, load, İptal")
        << Change::Add << Ending::Load << A::Cancel << false << true << false << true << false;
    // A save that fails counts like İptal: the load is dropped, so the changes are still in the
    // list. The close in the row "added, close, the save fails" is dropped for the same reason.
    QTest::newRow("edited, load, the save fails")
        << Change::Edit << Ending::Load << A::Yes << true << true << false << true << false;
    QTest::newRow("nothing changed, close")
        << Change::None << Ending::Close << A::Cancel << false << false << false << false << true;
    QTest::newRow("edited, close, Evet")
        << Change::Edit << Ending::Close << A::Yes << false << true << true << true << true;
    // The window closes without a save. The list keeps its changed lines to the end, because
    // closing reloads nothing.
    QTest::newRow("deleted, close, Hayır")
        << Change::Delete << Ending::Close << A::No << false << true << false << true << true;
    QTest::newRow("deleted, close, İptal")
        << Change::Delete << Ending::Close << A::Cancel << false << true << false << true << false;
    QTest::newRow("added, close, the save fails")
        << Change::Add << Ending::Close << A::Yes << true << true << false << true << false;
    // The list equals what was loaded, so there is nothing to save. The question depends on the
    // contents and not on whether something was ever clicked.
    QTest::newRow("added and deleted again, close")
        << Change::AddAndDelete << Ending::Close << A::Cancel << false << false << false << false
        << true;
    QTest::newRow("added and saved, close") << Change::AddAndSave << Ending::Close << A::Cancel
                                            << false << false << true << true << true;
    // Hayır to the first question ends the matter: the window stays, and the one about the places
    // is never reached although a place was added.
    QTest::newRow("added, the close answered Hayır")
        << Change::Add << Ending::CloseAnsweredNo << A::Yes << false << false << false << true
        << false;
}

void TestPlaces::unsavedPlacesAreAskedAbout()
{
    QFETCH(Change, change);
    QFETCH(Ending, ending);
    QFETCH(Dialogs::Answer, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, asked);
    QFETCH(bool, fileChanged);
    QFETCH(bool, listKept);
    QFETCH(bool, closed);
    const QStringList loaded{"ADANA 37,00 35,32", "KONYA 37,87 32,48"};
    start(placesFile(loaded));
    // The bytes of the file as the program found it, for the rows in which the file must come
    // through untouched.
    const QByteArray before = readFile();

    switch (change) {
    case Change::None:
        break;
    // All three begin with the same added place. The branches below then take it back or save it.
    case Change::Add:
    case Change::AddAndDelete:
    case Change::AddAndSave:
        enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("VAN"),
                    QStringLiteral("38,49"), QStringLiteral("43,38"));
        if (change == Change::AddAndDelete) {
            click(QStringLiteral("VAN 38,49 43,38"));
            ayarf->sil->click();
        } else if (change == Change::AddAndSave) {
            ayarf->kaydet->click();
        }
        break;
    case Change::Edit:
        click(QStringLiteral("KONYA 37,87 32,48"));
        enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("KONYA"),
                    QStringLiteral("37,88"), QStringLiteral("32,48"));
        break;
    case Change::Delete:
        click(QStringLiteral("ADANA 37,00 35,32"));
        ayarf->sil->click();
        break;
    }
    // Taken after the change is complete. With nothing changed, or with a place added and deleted
    // again, it equals the loaded list, so listKept makes no difference in those rows.
    const QStringList changed = listLines(ayarf->yerler);
    if (saveFails) {
        // A folder in the file's place takes no save.
        QVERIFY(QFile::remove(folder->filePath(QStringLiteral("yerler.dat"))));
        QVERIFY(QDir(folder->path()).mkdir(QStringLiteral("yerler.dat")));
    }

    Tanaf& w = main();
    // The window must be visible first, or its being hidden at the end would say nothing about the
    // close.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Queued before the action, because the question is asked while the click or the close is
    // still running.
    fixture->dialogs.queueChoice(answer);
    QStringList questions;
    if (ending == Ending::Load) {
        ayarf->yukle->click();
    } else {
        fixture->dialogs.queueAnswer(ending == Ending::Close);
        // Leaving the program is asked about first and the places second, and the expected
        // questions are collected in that order.
        questions << QStringLiteral("Çıkış|Çıkmak istiyormusunuz?");
        // A run under way when the program is to end.
        w.engine().ileritmr->setEnabled(true);
        // With a queued answer to each question, close() returns when all is decided. The timer
        // set going just before is stopped only if leaving was confirmed; this holds even if the
        // window stays open because the places were then answered with İptal.
        w.close();
        // Whatever comes of the question, the runs stopped before it.
        QCOMPARE(w.engine().ileritmr->isEnabled(), ending == Ending::CloseAnsweredNo);
    }
    if (asked)
        questions << QStringLiteral(
            "Yerler|Yer listesindeki değişiklikler kaydedilmedi. Kaydedilsin mi?");
    QCOMPARE(fixture->dialogs.questions, questions);

    // Compared after the questions, when a load has either replaced the list or been dropped.
    QCOMPARE(listLines(ayarf->yerler), listKept ? changed : loaded);
    if (!saveFails)
        QCOMPARE(readFile(), fileChanged ? placesFile(changed) : before);
    // A failed save shows its error; nothing else shows a box.
    QCOMPARE(fixture->dialogs.messages.size(), saveFails ? 1 : 0);
    if (saveFails)
        QVERIFY2(
            fixture->dialogs.messages.front().startsWith(QStringLiteral("Yerler kaydedilemedi")),
            qPrintable(fixture->dialogs.messages.front()));
    // The window stays visible after every load, after İptal, after a save that failed and after
    // Hayır to leaving.
    QCOMPARE(w.isVisible(), !closed);
}

void TestPlaces::terminationSignalAsksNothing()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32")}));
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("VAN"),
                QStringLiteral("38,49"), QStringLiteral("43,38"));
    // Without an unsaved place no question would be due anyway, and the test would prove nothing.
    QVERIFY(ayarf->placesUnsaved());
    const QByteArray before = readFile();

    // The handler in place before is read out here and put back after the block, so the test
    // framework gets its own reaction to SIGTERM back for the tests that follow.
    struct sigaction framework = {};
    ::sigaction(SIGTERM, nullptr, &framework);
    // Without a value until the callback runs, which keeps "never called" apart from any status
    // the callback could bring.
    std::optional<int> exitStatus;
    {
        QEventLoop loop;
        // As the program ends on a termination signal: the runs stop, the
        // lines go off, and the event loop ends.
        TerminationStop stop(fixture->port, [&](int status) {
            exitStatus = status;
            loop.exit(status);
        });
        stop.setStopRuns([this] { main().engine().stopEveryRun(); });
        // If the signal does not end the loop within 30 s, the loop ends with -1, and the
        // comparison below fails instead of the test hanging.
        QTimer::singleShot(30s, &loop, [&loop] { loop.exit(-1); });
        // The process signals itself, so the stop is reached by real signal delivery and not by
        // calling its callback.
        QCOMPARE(::kill(::getpid(), SIGTERM), 0);
        // The usual status for an end by a signal is 128 plus its number, which for SIGTERM is 128
        // + 15 = 143.
        QCOMPARE(loop.exec(), 128 + SIGTERM);
    }
    ::sigaction(SIGTERM, &framework, nullptr);
    // The windows are destroyed with the place still unsaved, and this must neither ask nor save.
    // main() goes through them and may not be called after this line.
    fixture->windows.reset();

    QCOMPARE(exitStatus, std::optional<int>(128 + SIGTERM));
    // Nobody may be there to answer when a termination signal arrives, so the unsaved place is
    // given up without a question, and the file stays as it was.
    QCOMPARE(fixture->dialogs.questions, QStringList{});
    QCOMPARE(readFile(), before);
}

// A widget test needs a QApplication, which this macro creates. The moc output is included below
// because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
