// The place of the command line put into the main window's fields at start,
// and handed to the engine as the place in use, on the program's windows
// with a places file of their own.

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/startplace.h"
#include "support/programfixture.h"
#include "toolkit/numbers.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "İZMİR" in Windows-1254, as earlier installations wrote it.
const QByteArray kPlaces = "ANKARA 39.93 32.86\r\n\xDDZM\xDDR 38.42 27.14\r\n"
                           "SYDNEY -33.87 151.21\r\n";

// The fields as the test reads them: the numbers with a point.
struct Fields
{
    QString place;
    QString latitude;
    QString longitude;
    QString zone;
    QString daylightSaving;
};

QString withPoint(const QString& text)
{
    return QString(text).replace(QLocale().decimalPoint(), QStringLiteral("."));
}

} // namespace

Q_DECLARE_METATYPE(Fields)

class TestStartPlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theFieldsTakeTheLine_data();
    void theFieldsTakeTheLine();

private:
    QTemporaryDir folder_;
};

void TestStartPlace::initTestCase()
{
    QVERIFY(folder_.isValid());
    QFile places(folder_.filePath(QStringLiteral("yerler.dat")));
    QVERIFY(places.open(QIODevice::WriteOnly));
    places.write(kPlaces);
    places.close();
    QVERIFY(QDir::setCurrent(folder_.path()));
    // Whatever the windows keep, they keep here.
    qputenv("XDG_CONFIG_HOME", folder_.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder_.filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestStartPlace::theFieldsTakeTheLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<SunPlace>("place");

    // At start the first place of the list, zone +02, daylight saving 1.
    QTest::newRow("nothing given: the first place")
        << QStringList() << Fields{"ANKARA", "39.93", "32.86", "+02", "1"}
        << sunPlaceAt(39.93L, 32.86L, 120, 60);
    QTest::newRow("a place by its name, small letters by Turkish rules")
        << QStringList{"--place", "izmir"} << Fields{"İZMİR", "38.42", "27.14", "+02", "1"}
        << sunPlaceAt(38.42L, 27.14L, 120, 60);
    QTest::newRow("a place, its zone and no daylight saving")
        << QStringList{"--place", "SYDNEY", "--zone", "+10", "--dst", "0"}
        << Fields{"SYDNEY", "-33.87", "151.21", "+10", "0"} << sunPlaceAt(-33.87L, 151.21L, 600, 0);
    QTest::newRow("numbers, a half-hour zone west")
        << QStringList{"--lat", "47.56", "--lon", "-52.71", "--zone", "-03:30", "--dst", "1"}
        << Fields{"ANKARA", "47.56", "-52.71", "-03:30", "1"}
        << sunPlaceAt(47.56L, -52.71L, -210, 60);
    // The item of a whole-hour zone keeps its abbreviation.
    QTest::newRow("a zone of an item with more than its offset")
        << QStringList{"--zone", "-8", "--dst", "2"}
        << Fields{"ANKARA", "39.93", "32.86", "-08  (PST)", "2"}
        << sunPlaceAt(39.93L, 32.86L, -480, 120);
    // A zone's name is the program clock's zone: "Sistem", with its summer time.
    SunPlace named = sunPlaceAt(39.93L, 32.86L, 0, 0);
    named.zoneId = "named";
    named.automaticDaylightSaving = true;
    QTest::newRow("a zone's name and its summer time")
        << QStringList{"--zone", "Europe/Berlin", "--dst", "auto"}
        << Fields{"ANKARA", "39.93", "32.86", "Sistem", "Otomatik"} << named;
    named.automaticDaylightSaving = false;
    named.daylightSavingMinutes = 60;
    QTest::newRow("a zone's name, daylight saving by hand")
        << QStringList{"--zone", "Europe/Berlin", "--dst", "1"}
        << Fields{"ANKARA", "39.93", "32.86", "Sistem", "1"} << named;
}

void TestStartPlace::theFieldsTakeTheLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(Fields, fields);
    QFETCH(SunPlace, place);

    const ParseResult parsed = parseCommandLine(arguments);
    QVERIFY2(parsed.options, qPrintable(parsed.error));
    ProgramFixture program(QDateTime(QDate(2007, 6, 21), QTime(12, 0)), PlacesFolder::AsItStands);
    Tanaf& w = program.windows->main();
    QCOMPARE(takeStartPlace(w, *parsed.options), QString());

    QCOMPARE(w.yeredit->currentText(), fields.place);
    QCOMPARE(withPoint(w.enlemedit->text()), fields.latitude);
    QCOMPARE(withPoint(w.boylamedit->text()), fields.longitude);
    QCOMPARE(w.saatdilimiedit->currentText(), fields.zone);
    QCOMPARE(w.gunisigiedit->currentText(), fields.daylightSaving);
    // The engine follows the place the fields now name, converted as they read.
    const std::optional<SunPlace> taken = w.engineInputs().place();
    QVERIFY(taken.has_value());
    QCOMPARE(double(taken->latitude), double(place.latitude));
    QCOMPARE(double(taken->longitude), double(place.longitude));
    QCOMPARE(taken->zoneMinutes, place.zoneMinutes);
    QCOMPARE(taken->daylightSavingMinutes, place.daylightSavingMinutes);
    QCOMPARE(taken->zoneId.isEmpty(), place.zoneId.isEmpty());
    QCOMPARE(taken->automaticDaylightSaving, place.automaticDaylightSaving);
    // Set from code, never an operator's change: nothing was asked or shown.
    QVERIFY(program.dialogs.messages.isEmpty());
}

QTEST_MAIN(TestStartPlace)
#include "tst_startplace.moc"
