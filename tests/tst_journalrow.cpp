/*
 * Pins down the text form of a journal row and of a place in both directions: a value must format
 * to the exact text written out here, and that text must parse back to an equal value. Text that
 * is damaged, foreign or out of range must give an empty optional instead of a partly filled
 * result. The row tables start from one fully timed sample and change copies of it, so each case
 * differs from a known good line in a few fields. The tests share no state and touch no file, so
 * they can run in any order.
 */
#include "journal/journalrow.h"

#include <QTest>
#include <QTimeZone>

Q_DECLARE_METATYPE(JournalPlace)

namespace {

// The base row: all optional numbers are set and the text is left empty, which puts the single
// ",," into its line that the damage cases below replace.
JournalRow sampleRow()
{
    JournalRow row;
    // A fixed offset of 10800 s keeps the expected +03:00 independent of the zone of the machine
    // running the test. The program clock is local time and is written with no offset.
    row.realTime = QDateTime(QDate(2026, 6, 21), QTime(13, 0, 1, 250), QTimeZone(3 * 3600));
    row.programClock = QDateTime(QDate(2026, 6, 21), QTime(12, 59, 59, 5), Qt::LocalTime);
    row.event = JournalEvent::Sample;
    row.motorAngle = 95.25;
    row.targetAngle = 96.125;
    row.lines = QStringLiteral("00000");
    row.sunAltitude = 72.5;
    row.sunAzimuth = 180.004;
    return row;
}

} // namespace

// QTest pairs a slot with its table by name, so a test and its _data slot must be renamed
// together.
class TestJournalRow : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackAsWritten_data();
    void rowsComeBackAsWritten();
    void damagedAndForeignRowsAreRefused_data();
    void damagedAndForeignRowsAreRefused();
    void everyEventHasOneName();
    void placesComeBack_data();
    void placesComeBack();
    void placesOfEarlierVersions_data();
    void placesOfEarlierVersions();
};

// A line has nine fields: real time, program clock, event, motor angle, target angle, lines, text,
// sun altitude and sun azimuth. Angles have three decimals, and a value that is not set leaves its
// field empty while the commas stay.
void TestJournalRow::rowsComeBackAsWritten_data()
{
    QTest::addColumn<JournalRow>("row");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("a sample") << sampleRow()
                              << QByteArray("2026-06-21T13:00:01.250+03:00,2026-06-21T12:59:59.005,"
                                            "sample,95.250,96.125,00000,,72.500,180.004\n");
    JournalRow message = sampleRow();
    message.event = JournalEvent::SunMessage;
    message.targetAngle.reset();
    message.sunAltitude.reset();
    message.sunAzimuth.reset();
    message.lines = QStringLiteral("10010");
    // A comma in the text forces quotes around the field, and each quote inside is doubled, so
    // "kutup" is written as ""kutup"".
    message.text = QStringLiteral("Güneş asla batmayacak, \"kutup\" günü");
    QTest::newRow("a message with a comma and quotes, no target")
        << message
        << QByteArray("2026-06-21T13:00:01.250+03:00,2026-06-21T12:59:59.005,sun-message,95.250,,"
                      "10010,\"Güneş asla batmayacak, \"\"kutup\"\" günü\",,\n");
    JournalRow west = sampleRow();
    west.realTime = QDateTime(QDate(2026, 1, 2), QTime(23, 59, 59, 999), QTimeZone(-5 * 3600));
    west.event = JournalEvent::ProgramEnd;
    west.motorAngle = -3.5;
    west.lines.clear();
    west.text = QStringLiteral("kapatıldı");
    west.sunAltitude.reset();
    west.sunAzimuth.reset();
    JournalRow greenwich = sampleRow();
    // The same instant as the sample's 13:00:01.250+03:00. Qt's ISO format writes UTC as Z, while
    // the journal keeps a numeric offset in each row.
    greenwich.realTime = QDateTime(QDate(2026, 6, 21), QTime(10, 0, 1, 250), QTimeZone::utc());
    QTest::newRow("at Greenwich: +00:00, not Z")
        << greenwich
        << QByteArray("2026-06-21T10:00:01.250+00:00,2026-06-21T12:59:59.005,"
                      "sample,95.250,96.125,00000,,72.500,180.004\n");
    JournalRow huge = sampleRow();
    huge.motorAngle = 1234567.5; // typed into the angle dialog
    // Must be written out in full, never with an exponent. 1e20 is exact as a double, so it also
    // survives the way back.
    huge.targetAngle = -1e20;
    QTest::newRow("angles of many digits")
        << huge
        << QByteArray("2026-06-21T13:00:01.250+03:00,2026-06-21T12:59:59.005,sample,1234567.500,"
                      "-100000000000000000000.000,00000,,72.500,180.004\n");
    QTest::newRow("west of Greenwich, a negative angle, no lines")
        << west
        << QByteArray("2026-01-02T23:59:59.999-05:00,2026-06-21T12:59:59.005,program-end,-3.500,"
                      "96.125,,kapatıldı,,\n");
}

void TestJournalRow::rowsComeBackAsWritten()
{
    QFETCH(JournalRow, row);
    QFETCH(QByteArray, line);

    QCOMPARE(formatJournalRow(row), line);
    // The parser takes a line without its newline, which the formatter adds.
    const std::optional<JournalRow> back = parseJournalRow(QByteArrayView(line).chopped(1));
    QVERIFY(back.has_value());
    QCOMPARE(back->realTime, row.realTime);
    // QDateTime equality compares instants: 13:00+03:00 equals 10:00+00:00. A lost offset would
    // show up only here.
    QCOMPARE(back->realTime.offsetFromUtc(), row.realTime.offsetFromUtc());
    QCOMPARE(back->programClock, row.programClock);
    QVERIFY(*back == row);
}

void TestJournalRow::damagedAndForeignRowsAreRefused_data()
{
    QTest::addColumn<QByteArray>("line");

    const QByteArray good = formatJournalRow(sampleRow()).chopped(1);
    QTest::newRow("the header") << journalHeader().chopped(1);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut in the middle") << good.left(good.size() / 2);
    // ",sample," is 8 characters long, so the cut falls right behind its second comma: three whole
    // fields and an empty fourth.
    QTest::newRow("cut after a comma") << good.left(good.indexOf(",sample,") + 8);
    QTest::newRow("one field too many") << good + ",x";
    // The replacement works in place, so each case damages its own copy of the good line.
    QTest::newRow("an unknown event") << QByteArray(good).replace("sample", "sampel");
    QTest::newRow("a time without its offset") << QByteArray(good).replace("+03:00", "");
    QTest::newRow("a time that is no time") << QByteArray(good).replace("T13:00", "T25:00");
    // The decimal comma splits the angle in two and makes ten fields of nine.
    QTest::newRow("a comma for a point") << QByteArray(good).replace("95.250", "95,250");
    QTest::newRow("an angle in words") << QByteArray(good).replace("95.250", "doksan");
    // Qt's number conversion accepts "nan", so a successful conversion alone is not enough for an
    // angle.
    QTest::newRow("nan") << QByteArray(good).replace("95.250", "nan");
    // Four digits are refused although an empty lines field is valid, as in the program-end row
    // above.
    QTest::newRow("lines of the wrong length") << QByteArray(good).replace("00000", "0000");
    // Fills the empty text field with a quote that never closes, so the remaining commas belong to
    // the text.
    QTest::newRow("an open quote") << QByteArray(good).replace(",,", ",\"open,");
    QTest::newRow("text after a closing quote") << QByteArray(good).replace(",,", ",\"a\"b,");
    QTest::newRow("a foreign CSV") << QByteArray("Date,Open,High,Low,Close");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    QTest::newRow("binary") << QByteArray("\x00\xff\x7f,\x01", 5);
}

void TestJournalRow::damagedAndForeignRowsAreRefused()
{
    QFETCH(QByteArray, line);
    QVERIFY(!parseJournalRow(line).has_value());
}

// Walks the values from 0 to Sample, so it covers the whole enum only while Sample is the last
// enumerator and the values have no gaps. Each name must lead back to its own event, and the set's
// size shows that no two events share one.
void TestJournalRow::everyEventHasOneName()
{
    QSet<QByteArray> names;
    for (int i = 0; i <= static_cast<int>(JournalEvent::Sample); ++i) {
        const auto event = static_cast<JournalEvent>(i);
        const QByteArrayView name = journalEventName(event);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(journalEventOf(name), std::optional(event));
        names.insert(name.toByteArray());
    }
    QCOMPARE(names.size(), static_cast<int>(JournalEvent::Sample) + 1);
}

// Offsets are held in minutes and written as signed hours and minutes: -210 becomes -03:30 and 345
// becomes +05:45. The "bölge" part appears only when the place has a zone name.
void TestJournalRow::placesComeBack_data()
{
    QTest::addColumn<JournalPlace>("place");
    QTest::addColumn<QString>("text");

    QTest::newRow("whole hours, a ';' in the name")
        << JournalPlace{QStringLiteral("Şanlıurfa; merkez"), 37.1591, -38.7969, 180, 60, {}}
        << "yer=Şanlıurfa  merkez; enlem=37.1591; boylam=-38.7969; saat dilimi=+03:00; "
           "yaz saati=+01:00";
    QTest::newRow("half hour west")
        << JournalPlace{QStringLiteral("ST JOHN'S"), 47.5615, -52.7126, -210, 0, {}}
        << "yer=ST JOHN'S; enlem=47.5615; boylam=-52.7126; saat dilimi=-03:30; yaz saati=+00:00";
    QTest::newRow("three quarters, a named zone")
        << JournalPlace{QStringLiteral("KATMANDU"),      27.7172, 85.324, 345, 0,
                        QStringLiteral("Asia/Kathmandu")}
        << "yer=KATMANDU; enlem=27.7172; boylam=85.3240; saat dilimi=+05:45; yaz saati=+00:00; "
           "bölge=Asia/Kathmandu";
}

void TestJournalRow::placesComeBack()
{
    QFETCH(JournalPlace, place);
    QFETCH(QString, text);
    QCOMPARE(placeText(place), text);
    // Writing a place loses detail, so the expected value is adjusted first: ';' separates the
    // parts and becomes a space in a name, and the longitude is rounded to four decimals. The
    // latitude is compared as given, so the table's latitudes need four decimals at most.
    JournalPlace expected = place;
    expected.name.replace(u';', u' ');
    expected.longitude = QString::number(place.longitude, 'f', 4).toDouble();
    QCOMPARE(placeOf(text), std::optional(expected));
}

// The marker -1000 cannot clash with a real offset, since zones end at 14 hours, or 840 minutes. A
// bare number counts as hours: 2 gives 120 and -8 gives -480.
void TestJournalRow::placesOfEarlierVersions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("zoneMinutes"); // -1000: no place
    QTest::addColumn<int>("daylightMinutes");

    // Earlier versions wrote whole hours without a sign.
    QTest::newRow("whole hours") << "yer=ANKARA; enlem=39.9300; boylam=32.8600; saat dilimi=2; "
                                    "yaz saati=1"
                                 << 120 << 60;
    QTest::newRow("west") << "yer=X; enlem=0.0000; boylam=-120.0000; saat dilimi=-8; yaz saati=0"
                          << -480 << 0;
    QTest::newRow("latitude off the globe")
        << "yer=X; enlem=97.1; boylam=0.0000; saat dilimi=2; yaz saati=1" << -1000 << 0;
    QTest::newRow("zone beyond +14:00")
        << "yer=X; enlem=0.0000; boylam=0.0000; saat dilimi=+15:00; yaz saati=+00:00" << -1000 << 0;
    // Simply added up, +05:60 would pass as 360 minutes, a valid offset; the minutes part has to
    // be checked by itself.
    QTest::newRow("minutes of 60") << "yer=X; enlem=0.0000; boylam=0.0000; saat dilimi=+05:60; "
                                      "yaz saati=+00:00"
                                   << -1000 << 0;
    QTest::newRow("daylight saving of 3 hours")
        << "yer=X; enlem=0.0000; boylam=0.0000; saat dilimi=2; yaz saati=3" << -1000 << 0;
    // A missing coordinate or offset refuses the whole place; nothing is filled in with a default.
    QTest::newRow("name alone") << "yer=Ankara" << -1000 << 0;
}

void TestJournalRow::placesOfEarlierVersions()
{
    QFETCH(QString, text);
    QFETCH(int, zoneMinutes);
    QFETCH(int, daylightMinutes);
    const std::optional<JournalPlace> place = placeOf(text);
    // Refused texts end here, so the daylight value in their table rows is never looked at.
    if (zoneMinutes == -1000) {
        QVERIFY2(!place, qPrintable(text));
        return;
    }
    QVERIFY2(place, qPrintable(text));
    QCOMPARE(place->zoneMinutes, zoneMinutes);
    QCOMPARE(place->daylightSavingMinutes, daylightMinutes);
    // These texts have no "bölge" part, which must read as an empty zone name and not as a
    // failure.
    QVERIFY(place->zoneName.isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalRow)
#include "tst_journalrow.moc"
