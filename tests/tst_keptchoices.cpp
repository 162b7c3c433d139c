/*
 * Tests that the operator's choices survive from one start of the program to the next, on two
 * levels. The reader alone is run over a settings file with a fixed set of items, and its values
 * and refusals are compared. The other tests start the whole program through a fixture, work its
 * windows or prepare its kept file, start it again and compare what it shows. They share the state
 * that init() builds for each data row: a temporary current folder with the places file, and one
 * folder of kept choices that outlives every start, so that one start finds what the last one
 * wrote.
 */
#include "app/Unit1.h"
#include "app/keptchoices.h"
#include "settings/ayar.h"
#include "settings/codepage.h"
#include "solar/sunfeed.h"
#include "support/choicesfolder.h"
#include "support/programfixture.h"
#include "toolkit/spinedit.h"
#include "toolkit/statuspanels.h"
#include "toolkit/zoneoffset.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Turkish writes a decimal comma: under this default locale the file's 40.5 has to come back as
// "40,5".
const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// The places file of every start here, as an earlier installation wrote it:
// Windows-1254, CR LF, points. The combo sorts it ADANA, AFYON KARAHİSAR,
// İZMİR, KONYA, and a start picks ADANA.
QByteArray placesFile()
{
    // Each line is a name, a latitude and a longitude. Picking a place shows its numbers as
    // written here, which is why the rows below expect "37.00" and not "37".
    return toWindows1254(QStringLiteral("İZMİR 38.42 27.14\r\nADANA 37.00 35.32\r\n"
                                        "KONYA 37.87 32.48\r\nAFYON KARAHİSAR 38.75 30.54\r\n"));
}

// The places, the zones and the daylight saving items, in that order. Blanks are part of a zone's
// text, so "-06 (CST)" matches nothing here. "Otomatik" is not among the last three and is
// therefore refused by the reader, though the program's own combo can offer it.
const KeptChoiceItems kItems{
    {QStringLiteral("ADANA"), QStringLiteral("AFYON KARAHİSAR"), QStringLiteral("İZMİR"),
     QStringLiteral("KONYA")},
    {QStringLiteral("-08  (PST)"), QStringLiteral("-06   (CST) "), QStringLiteral("+02"),
     QStringLiteral("+03")},
    {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")},
};

// The values read, one "key=value" each, in the order the reader checks them.
QStringList restored(const KeptValues& values)
{
    // An absent value adds no entry, so a missing key and a refused one look the same here; only
    // the refusals tell them apart. The typed place is one optional for both coordinates, so half
    // a pair cannot show up.
    QStringList seen;
    if (values.place)
        seen << QStringLiteral("place=") + *values.place;
    if (values.typedPlace)
        seen << QStringLiteral("typed=%1 %2")
                    .arg(values.typedPlace->latitude, values.typedPlace->longitude);
    if (values.zone)
        seen << QStringLiteral("zone=") + *values.zone;
    if (values.daylightSaving)
        seen << QStringLiteral("daylightSaving=") + *values.daylightSaving;
    if (values.tolerance)
        seen << QStringLiteral("tolerance=%1").arg(*values.tolerance);
    return seen;
}

// A failed check returns from this helper only: the test is marked as failed, but its caller runs
// on. The same holds for the other helpers that use the check macros.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    // The kept file may lie in a folder that does not exist yet.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile out(path);
    // Opened without the Text flag, so CR LF and zero bytes reach the disk unchanged. The file is
    // closed when `out` goes out of scope, before anyone reads it.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray bytesOf(const QString& path)
{
    QFile in(path);
    // A text of its own for a missing file keeps it apart from an empty one, and lets a test
    // compare "no file" before with "no file" after.
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray("(no file)");
    return in.readAll();
}

// The operator steps the combo with the arrow keys until it shows `text`:
// each step is a pick of the operator's (`activated`).
void pickByKeys(QComboBox* combo, const QString& text)
{
    // A text that is no item gives -1, which the arrow keys can't reach; without the check below
    // the loop would not end.
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    // Items on the way are picked too: from ADANA (0) to İZMİR (2) takes two Down keys and picks
    // AFYON KARAHİSAR in passing. If the text is already shown, no key is sent and nothing is
    // picked.
    while (combo->currentIndex() != target)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// The operator types `text` over the field's own. Its key filter takes no
// Ctrl+A: emptied from the end instead.
void typeOver(QLineEdit* field, const QString& text)
{
    QTest::keyClick(field, Qt::Key_End);
    // The count is taken once, so a field that refuses to shrink fails the comparison below
    // instead of looping for ever.
    for (qsizetype i = field->text().size(); i > 0; --i)
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // A character that the key filter swallows shows up here.
    QCOMPARE(field->text(), text);
}

} // namespace

// Qt Test calls the private slots: init() and cleanup() run around every data row, and a slot
// ending in _data fills the table for the test of the same name.
class TestKeptChoices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsEachValueByItself_data();
    void readsEachValueByItself();
    void operatorsChoicesComeBackAtTheNextStart_data();
    void operatorsChoicesComeBackAtTheNextStart();
    void badValuesLeaveTheirDefaultsAndAreToldOf_data();
    void badValuesLeaveTheirDefaultsAndAreToldOf();
    void choicesSetFromCodeAreNotKept_data();
    void choicesSetFromCodeAreNotKept();
    void keptInTheUsersConfigFolder();

private:
    // By default the kept file stays as the test or the last start left it, so a file written
    // beforehand is what the program reads.
    void start(ChoicesFolder::Start kept = ChoicesFolder::AsItStands);
    void restart();
    // Runs the operator's steps, "what=value": yer, enlem, boylam, saat
    // dilimi, gün (daylight saving) or hassasiyet, whose value is the keys
    // typed into the spin ("↑" the Up key).
    void act(const QStringList& steps);
    // Valid only while `fixture` holds a program. A reference taken before restart() dangles after
    // it, so ask again.
    Tanaf& main() const { return fixture->windows->main(); }
    QString keptFile() const { return ChoicesFolder::userFile(); }
    QString placesPath() const { return folder->filePath(QStringLiteral("yerler.dat")); }

    // The current folder from before init(), which cleanup() goes back to.
    QString previousFolder;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ChoicesFolder> choices;
    // Declared last and so destroyed first: the program goes before the folders it works in.
    std::unique_ptr<ProgramFixture> fixture;
};

void TestKeptChoices::initTestCase()
{
    // "Sistem" is the system's zone: one with summer time, whatever the
    // machine's, so that leaving it in June picks daylight saving 1.
    qputenv("TZ", "Europe/Berlin");
}

void TestKeptChoices::init()
{
    // The default locale belongs to the whole process. Every row begins with the decimal point,
    // whatever an earlier one set.
    QLocale::setDefault(QLocale::c());
    previousFolder = QDir::currentPath();
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    writeBytes(placesPath(), placesFile());
    // The places file has to be there before the first start, which runs with this folder as the
    // current one.
    QVERIFY(QDir::setCurrent(folder->path()));
    // One folder of kept choices for every start of the test.
    choices = std::make_unique<ChoicesFolder>();
}

void TestKeptChoices::cleanup()
{
    // The program ends first, while its folders still exist, so that the comparison below also
    // covers anything written on closing.
    fixture.reset();
    // Nothing here writes the places file, whatever the test did.
    QCOMPARE(bytesOf(placesPath()), placesFile());
    choices.reset();
    // Leave the temporary folder before deleting it: a platform may refuse to remove the current
    // one.
    QDir::setCurrent(previousFolder);
    folder.reset();
    QLocale::setDefault(QLocale::c());
}

void TestKeptChoices::start(ChoicesFolder::Start kept)
{
    // A fixed moment in June, when Berlin has summer time. With nothing kept, such a start shows
    // ADANA, +02, daylight saving 1 and tolerance 2, the defaults that the expected rows build on.
    fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                               PlacesFolder::AsItStands, kept);
    // Refused values are told of in the status bar; a start must not raise a message box for them.
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

void TestKeptChoices::restart()
{
    // Assigning in start() alone would build the new program before the old one is destroyed, and
    // two would live at once.
    fixture.reset();
    start();
}

void TestKeptChoices::act(const QStringList& steps)
{
    Tanaf& w = main();
    for (const QString& step : steps) {
        const QString what = step.section(u'=', 0, 0);
        // Everything after the first "=", blanks included: "saat dilimi=-06   (CST) " keeps its
        // trailing blank, without which the combo would find no such item.
        const QString value = step.section(u'=', 1);
        if (what == u"yer") {
            pickByKeys(w.yeredit, value);
        } else if (what == u"enlem") {
            typeOver(w.enlemedit, value);
        } else if (what == u"boylam") {
            typeOver(w.boylamedit, value);
        } else if (what == u"saat dilimi") {
            pickByKeys(w.saatdilimiedit, value);
        } else if (what == u"gün") {
            pickByKeys(w.gunisigiedit, value);
        } else if (what == u"hassasiyet") {
            // Keys replace the selection: 7 typed over the default 2 gives 7, not 27 or 72. The
            // focus is not moved afterwards, so the value has to be taken while it is still being
            // typed.
            ayarf->hassasiyet->selectAll();
            if (value == u"↑")
                QTest::keyClick(ayarf->hassasiyet, Qt::Key_Up);
            else
                QTest::keyClicks(ayarf->hassasiyet, value);
        } else {
            QFAIL(qPrintable(step));
        }
    }
}

void TestKeptChoices::readsEachValueByItself_data()
{
    // `values` has the form that restored() gives. A null `file` writes none, "(folder)" puts a
    // folder in its place, and "%1" in a refusal stands for the file's path.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("refusals");

    const QLocale c = QLocale::c();
    // The quotes around the zone keep its trailing blank, which reading an INI value would
    // otherwise strip.
    QTest::newRow("every value good")
        << c
        << QByteArray("[General]\nplace=KONYA\nlatitude=40.5\nlongitude=-3.25\n"
                      "zone=\"-06   (CST) \"\ndaylightSaving=2\ntolerance=0\n")
        << QStringList{"place=KONYA", "typed=40.5 -3.25", "zone=-06   (CST) ", "daylightSaving=2",
                       "tolerance=0"}
        << QStringList{};
    // QByteArray() is null and leaves the path without a file; QByteArray("") in the next row is
    // empty but not null, and writes a file of no bytes.
    QTest::newRow("no file: a first start") << c << QByteArray() << QStringList{} << QStringList{};
    QTest::newRow("an empty file") << c << QByteArray("") << QStringList{} << QStringList{};
    QTest::newRow("the highest tolerance")
        << c << QByteArray("tolerance=10\n") << QStringList{"tolerance=10"} << QStringList{};
    // One past the highest tolerance accepted above. Each refused value costs only itself: the
    // place and the daylight saving beside it are still read.
    QTest::newRow("tolerance 11, zone of no item, the rest good")
        << c << QByteArray("place=İZMİR\nzone=+77\ndaylightSaving=0\ntolerance=11\n")
        << QStringList{"place=İZMİR", "daylightSaving=0"}
        << QStringList{"saat dilimi '+77'", "hassasiyet '11'"};
    QTest::newRow("tolerances that are no whole number of 0 to 10")
        << c << QByteArray("tolerance=-1\n") << QStringList{} << QStringList{"hassasiyet '-1'"};
    QTest::newRow("a fractional tolerance")
        << c << QByteArray("tolerance=2.5\n") << QStringList{} << QStringList{"hassasiyet '2.5'"};
    QTest::newRow("a zone item without its blanks")
        << c << QByteArray("zone=-06 (CST)\n") << QStringList{}
        << QStringList{"saat dilimi '-06 (CST)'"};
    QTest::newRow("a daylight saving of no item")
        << c << QByteArray("daylightSaving=Otomatik\n") << QStringList{}
        << QStringList{"gün ışığından yararlanma 'Otomatik'"};
    QTest::newRow("a place no longer in the list")
        << c << QByteArray("place=ZARA\nzone=+03\n") << QStringList{"zone=+03"}
        << QStringList{"yer 'ZARA'"};
    // The pair counts as a whole. The longitude 30 is good but is not used without its latitude,
    // and only the 95 is named.
    QTest::newRow("a latitude off the globe takes its longitude with it")
        << c << QByteArray("latitude=95\nlongitude=30\n") << QStringList{}
        << QStringList{"enlem '95'"};
    QTest::newRow("neither coordinate converts")
        << c << QByteArray("latitude=abc\nlongitude=181\n") << QStringList{}
        << QStringList{"enlem 'abc'", "boylam '181'"};
    // A missing half is told of as missing ("yok"), since there is no value to quote.
    QTest::newRow("a latitude without its longitude")
        << c << QByteArray("latitude=40\nplace=KONYA\n") << QStringList{"place=KONYA"}
        << QStringList{"boylam yok"};
    // The file has the decimal point under every locale; the conversion to the reader's own comes
    // with reading.
    QTest::newRow("typed under another locale, read under Turkish")
        << kTurkish << QByteArray("latitude=40.5\nlongitude=-3.25\n")
        << QStringList{"typed=40,5 -3,25"} << QStringList{};
    // An unquoted comma makes QSettings return a list instead of a text; the refusal shows its
    // parts joined again.
    QTest::newRow("a list where a text belongs")
        << c << QByteArray("zone=+02, +03\n") << QStringList{}
        << QStringList{"saat dilimi '+02, +03'"};
    // QSettings turns @Point into a QPoint, which has no text to quote, so the refusal names the
    // type.
    QTest::newRow("another kind of value") << c << QByteArray("tolerance=@Point(1 2)\n")
                                           << QStringList{} << QStringList{"hassasiyet 'QPoint'"};
    // 100 letters are cut to the first 40 and an ellipsis, so that a long value cannot fill the
    // status bar.
    QTest::newRow("a value of any length shows its beginning")
        << c << QByteArray("place=") + QByteArray(100, 'A') + QByteArray("\n") << QStringList{}
        << QStringList{"yer '" + QString(40, u'A') + "…'"};
    // QSettings puts the section before the key, except for [General], whose keys come bare.
    QTest::newRow("another program's keys beside good values")
        << c << QByteArray("[MainWindow]\ngeometry=@ByteArray(abc)\n[General]\nzone=+03\n")
        << QStringList{"zone=+03"} << QStringList{"tanınmayan ayar 'MainWindow/geometry'"};
    // No line here has an "=", so there is no key to name and the file is refused as a whole.
    QTest::newRow("another program's file")
        << c << QByteArray("{\"zone\": \"+03\", \"tolerance\": 5}\n") << QStringList{}
        << QStringList{"tanınmayan dosya '%1'"};
    // The bytes FF FE are no valid UTF-8 and decode to two replacement characters, a name that is
    // in no list. The line without a key passes without a word.
    QTest::newRow("garbage between good lines")
        << c << QByteArray("zone=+03\n\x01\xff\xfe\x80\nplace=\xff\xfe\ntolerance=5\n")
        << QStringList{"zone=+03", "tolerance=5"} << QStringList{"yer '\uFFFD\uFFFD'"};
    // Three unknown keys are named; the fourth, d, becomes the ellipsis.
    QTest::newRow("many keys of another program")
        << c << QByteArray("a=1\nb=2\nc=3\nd=4\ntolerance=3\n") << QStringList{"tolerance=3"}
        << QStringList{"tanınmayan ayar 'a', 'b', 'c', …"};
    QTest::newRow("unreadable: a folder in the file's place")
        << c << QByteArray("(folder)") << QStringList{} << QStringList{"okunamayan dosya '%1'"};
    // Unlike garbage between lines, a broken header gives up everything, even the readable zone
    // and tolerance below it.
    QTest::newRow("damaged: a section's header cut short")
        << c << QByteArray("[General\nzone=+03\ntolerance=5\n") << QStringList{}
        << QStringList{"bozuk dosya '%1'"};
}

void TestKeptChoices::readsEachValueByItself()
{
    QFETCH(QLocale, locale);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, values);
    QFETCH(QStringList, refusals);

    const QString path = folder->filePath(QStringLiteral("kept/zenitra.conf"));
    if (file == "(folder)")
        QVERIFY(QDir().mkpath(path));
    else if (!file.isNull())
        writeBytes(path, file);
    // Set for the read alone, with no check macro before it is set back, as a failing one would
    // return with the other locale in force.
    QLocale::setDefault(locale);
    const QSettings settings(path, QSettings::NativeFormat);
    const KeptValues read = readKeptValues(settings, kItems);
    QLocale::setDefault(QLocale::c());
    QCOMPARE(restored(read), values);
    // A refusal of the whole file names it (%1).
    QStringList expected = refusals;
    for (QString& refusal : expected) {
        // QString::arg() warns when a text has no place marker, so only refusals that name the
        // file go through it.
        if (refusal.contains(u"%1"))
            refusal = refusal.arg(path);
    }
    QCOMPARE(read.refusals, expected);
    // There is a word exactly when something was refused, and it joins all the refusals in the
    // reader's order.
    const std::optional<QString> word = refusalWord(read);
    QCOMPARE(word.has_value(), !refusals.isEmpty());
    if (word)
        QCOMPARE(*word, "Kayıtlı ayar kullanılmadı: " + expected.join(", "));
}

void TestKeptChoices::operatorsChoicesComeBackAtTheNextStart_data()
{
    QTest::addColumn<QStringList>("steps");
    // The place, latitude, longitude, zone, daylight saving and tolerance
    // the windows show after the next start.
    QTest::addColumn<QStringList>("shown");
    // The number as the windows and the engine read it; the last entry of `shown` is the text of
    // the spin.
    QTest::addColumn<int>("tolerance");

    const auto row = [](const char* name, const QStringList& steps, const QStringList& shown,
                        int tolerance) { QTest::newRow(name) << steps << shown << tolerance; };
    row("a place picked, a zone, daylight saving and a tolerance",
        {"yer=İZMİR", "saat dilimi=-06   (CST) ", "gün=2", "hassasiyet=7"},
        {"İZMİR", "38.42", "27.14", "-06   (CST) ", "2", "7"}, 7);
    // The typed coordinates win over KONYA's own 37.87 and 32.48, while its name stays picked.
    row("latitude and longitude typed over a picked place",
        {"yer=KONYA", "enlem=40.5", "boylam=-3.25"}, {"KONYA", "40.5", "-3.25", "+02", "1", "2"},
        2);
    // The later pick drops the typed pair: 40.5 and 30 must not come back.
    row("a pick after typing takes its own line",
        {"enlem=40.5", "boylam=30", "yer=AFYON KARAHİSAR"},
        {"AFYON KARAHİSAR", "38.75", "30.54", "+02", "1", "2"}, 2);
    row("the zone and the daylight saving changed twice",
        {"saat dilimi=-08  (PST)", "gün=0", "saat dilimi=+03", "gün=1"},
        {"ADANA", "37.00", "35.32", "+03", "1", "2"}, 2);
    row("a zone of half an hour", {"saat dilimi=+05:30", "gün=0"},
        {"ADANA", "37.00", "35.32", "+05:30", "0", "2"}, 2);
    row("the system's zone, its summer time followed", {"saat dilimi=Sistem", "gün=Otomatik"},
        {"ADANA", "37.00", "35.32", "Sistem", "Otomatik", "2"}, 2);
    row("away from the system's zone, \"Otomatik\" goes",
        {"saat dilimi=Sistem", "gün=Otomatik", "saat dilimi=+03"},
        {"ADANA", "37.00", "35.32", "+03", "1", "2"}, 2);
    row("tolerance 0, as automatic run reads it until a focus move", {"hassasiyet=0"},
        {"ADANA", "37.00", "35.32", "+02", "1", "0"}, 0);
    // The kept value is the limited one: 15 was typed, 10 is shown at the next start.
    row("tolerance typed beyond the range: its end", {"hassasiyet=15"},
        {"ADANA", "37.00", "35.32", "+02", "1", "10"}, 10);
    row("tolerance stepped with the Up key", {"hassasiyet=↑"},
        {"ADANA", "37.00", "35.32", "+02", "1", "3"}, 3);
}

void TestKeptChoices::operatorsChoicesComeBackAtTheNextStart()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    QFETCH(int, tolerance);

    start();
    act(steps);
    restart();

    Tanaf& w = main();
    // The outer parentheses keep the macro from taking the commas inside the braces for its own.
    QCOMPARE((QStringList{w.yeredit->currentText(), w.enlemedit->text(), w.boylamedit->text(),
                          w.saatdilimiedit->currentText(), w.gunisigiedit->currentText(),
                          ayarf->hassasiyet->text()}),
             shown);
    QCOMPARE(ayarf->hassasiyetValue(), tolerance);
    // The engine has them before anything runs: automatic run's tolerance
    // and the place it would calculate for.
    const EngineInputs& in = w.engineInputs();
    QCOMPARE(in.tolerance(), tolerance);
    QCOMPARE(in.placeName(), shown[0]);
    // The longitude goes in before the latitude here, the other way round from `shown`.
    QCOMPARE(in.place(), sunPlaceOfFields(shown[3], shown[2], shown[1], shown[4]));
    // Nothing was refused.
    QCOMPARE(w.Durum->panelText(1), secondCreditText());
}

void TestKeptChoices::badValuesLeaveTheirDefaultsAndAreToldOf_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("shown"); // the place, zone, daylight saving, tolerance
    // After "Kayıtlı ayar kullanılmadı: " (%1 the file), at this start and at
    // the next, once the operator has changed the tolerance; none for none.
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("wordAfter");

    const auto row = [](const char* name, const QByteArray& file, const QStringList& shown,
                        const char* word, const char* wordAfter) {
        QTest::newRow(name) << file << shown << QString::fromUtf8(word)
                            << QString::fromUtf8(wordAfter);
    };
    // A refused value stays in the file until its own choice is changed. The new tolerance
    // replaces the 11, so the next start complains of the zone +77 alone.
    row("out of range beside good values",
        "place=KONYA\nzone=+77\ndaylightSaving=0\ntolerance=11\n", {"KONYA", "+02", "0", "2"},
        "saat dilimi '+77', hassasiyet '11'", "saat dilimi '+77'");
    row("a place gone from the list, a typed place off the globe",
        "place=ZARA\nlatitude=39\nlongitude=200\ntolerance=4\n", {"ADANA", "+02", "1", "4"},
        "yer 'ZARA', boylam '200'", "yer 'ZARA', boylam '200'");
    // "gunisigi" is not a key the program knows, only "daylightSaving" is. Unknown keys go with
    // the first change, so the next start has nothing to tell.
    row("another program's keys and garbage beside a good value",
        "[Window]\nstate=@ByteArray(\x01\x02)\n[General]\n\xff\xfe\x80\ngunisigi=2\n"
        "daylightSaving=2\n",
        {"ADANA", "+02", "2", "2"}, "tanınmayan ayar 'Window/state', 'gunisigi'", "");
    // The length is given because the picture has zero bytes: taken as a C string it would end
    // after the first 8.
    row("another program's file: a picture",
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20), {"ADANA", "+02", "1", "2"},
        "tanınmayan dosya '%1'", "");
    // What a damaged file seemed to hold is not used later either.
    row("damaged", "[General\nplace=KONYA\nzone=+03\n", {"ADANA", "+02", "1", "2"},
        "bozuk dosya '%1'", "");
}

void TestKeptChoices::badValuesLeaveTheirDefaultsAndAreToldOf()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, shown);
    QFETCH(QString, word);
    QFETCH(QString, wordAfter);

    // Reads through the global windows and captures nothing, so the same lambda serves the new
    // program after restart().
    const auto shownNow = [] {
        const Tanaf& w = *anaf;
        return QStringList{w.yeredit->currentText(), w.saatdilimiedit->currentText(),
                           w.gunisigiedit->currentText(),
                           QString::number(ayarf->hassasiyetValue())};
    };
    // No refusals means that the panel shows its usual credit text.
    const auto told = [this](const QString& refusals) {
        if (refusals.isEmpty())
            return secondCreditText();
        return QStringLiteral("Kayıtlı ayar kullanılmadı: ") +
               (refusals.contains(u"%1") ? refusals.arg(keptFile()) : refusals);
    };

    // Written before the start, which reads it.
    writeBytes(keptFile(), file);
    start();
    QCOMPARE(shownNow(), shown);
    QCOMPARE(main().engineInputs().tolerance(), shown[3].toInt());
    QCOMPARE(main().engineInputs().placeName(), shown[0]);
    QCOMPARE(main().engineInputs().place()->zoneMinutes, zoneMinutesOfItem(shown[1]));
    QCOMPARE(main().Durum->panelText(1), told(word));
    // The start wrote nothing back: the file is as it was, refused values too.
    QCOMPARE(bytesOf(keptFile()), file);

    // The operator's next change is kept beside the good values; what was
    // not the program's has gone with it.
    act({QStringLiteral("hassasiyet=6")});
    restart();
    // Only the tolerance may differ from the first start. A default standing in for a refused
    // value must look the same after the change was kept.
    shown[3] = QStringLiteral("6");
    QCOMPARE(shownNow(), shown);
    QCOMPARE(main().Durum->panelText(1), told(wordAfter));
}

void TestKeptChoices::choicesSetFromCodeAreNotKept_data()
{
    QTest::addColumn<QByteArray>("file"); // null: none, a first start

    QTest::newRow("a first start") << QByteArray();
    QTest::newRow("choices kept before")
        << QByteArray("[General]\ndaylightSaving=0\nplace=KONYA\ntolerance=5\nzone=+03\n");
}

void TestKeptChoices::choicesSetFromCodeAreNotKept()
{
    QFETCH(QByteArray, file);
    if (!file.isNull())
        writeBytes(keptFile(), file);
    start();
    // Taken after the start, so that it measures the changes from code alone. For a first start it
    // is the "(no file)" text, and no file may appear later.
    const QByteArray before = bytesOf(keptFile());

    // As a command line would set them after the start: from code, each with
    // the change signals Qt raises for it, and the place handed to the engine.
    Tanaf& w = main();
    // setCurrentIndex() raises currentIndexChanged but not `activated`, the signal that marks a
    // pick by the operator in pickByKeys(). Likewise setText() raises textChanged but not
    // textEdited.
    w.saatdilimiedit->setCurrentIndex(w.saatdilimiedit->findText(QStringLiteral("+05")));
    w.gunisigiedit->setCurrentIndex(2);
    w.yeredit->setCurrentIndex(w.yeredit->findText(QStringLiteral("İZMİR")));
    w.yereditChange(w.yeredit);
    w.enlemedit->setText(QStringLiteral("41"));
    w.boylamedit->setText(QStringLiteral("29"));
    w.handOverPlace();
    ayarf->hassasiyet->setValue(9);
    ayarf->hassasiyet->setTypedValue(0);
    // The engine did take the last value set from code, so the unchanged file below is not for
    // want of a change.
    QCOMPARE(w.engineInputs().tolerance(), 0);
    QCOMPARE(bytesOf(keptFile()), before);

    restart();
    // With a kept file the next start shows its values, such as KONYA with its own 37.87; without
    // one it shows the defaults. Nothing set from code above may come back.
    const bool kept = !file.isNull();
    QCOMPARE(main().yeredit->currentText(),
             kept ? QStringLiteral("KONYA") : QStringLiteral("ADANA"));
    QCOMPARE(main().enlemedit->text(), kept ? QStringLiteral("37.87") : QStringLiteral("37.00"));
    QCOMPARE(main().saatdilimiedit->currentText(),
             kept ? QStringLiteral("+03") : QStringLiteral("+02"));
    QCOMPARE(main().gunisigiedit->currentText(), kept ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(ayarf->hassasiyetValue(), kept ? 5 : 2);
    QCOMPARE(bytesOf(keptFile()), before);
}

void TestKeptChoices::keptInTheUsersConfigFolder()
{
    // Only in the folder the test run gives this test, never the developer's own.
    const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString build = qEnvironmentVariable("ZENITRA_BUILD_DIR");
    if (home.isEmpty() || build.isEmpty() || !home.startsWith(build))
        QSKIP("runs under ctest, which gives it a configuration folder of its own");
    // The test's own folder of choices is given up, so that the file has to be the one under
    // XDG_CONFIG_HOME. The reset in cleanup() then finds a null pointer and does nothing.
    choices.reset();
    const QString file = home + QStringLiteral("/zenitra/zenitra.conf");
    // One may be left from an earlier run. The result is not checked, as there is often nothing to
    // remove.
    QFile::remove(file);
    QCOMPARE(ChoicesFolder::userFile(), file);

    start(ChoicesFolder::AsItStands);
    // Starting alone creates no file; the operator's first change does.
    QVERIFY(!QFile::exists(file));
    act({QStringLiteral("saat dilimi=+03")});
    // Read while the program still runs: the choice is written when it is made, not at closing.
    QVERIFY(bytesOf(file).contains("zone=+03\n"));
    restart();
    QCOMPARE(main().saatdilimiedit->currentText(), QStringLiteral("+03"));
    // The program ends before its file is removed, so nothing can write it again afterwards.
    fixture.reset();
    QVERIFY(QFile::remove(file));
}

// Makes the application object, runs every test slot and returns the number of failures. The class
// is declared in a source file, so its moc output has to be included at the end.
QTEST_MAIN(TestKeptChoices)
#include "tst_keptchoices.moc"
