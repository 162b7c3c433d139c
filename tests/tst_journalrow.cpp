/*
 * Pins down the journal's text format from both sides. A row is formatted and compared with the
 * exact bytes expected, then parsed back and compared with the row it came from. Many of the
 * refused lines are the formatted sample row with one fault put in, so that fault alone explains
 * the refusal. Event names and place texts get round trips of their own.
 */
#include "journal/journalrow.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Leaves text unset, so the formatted line holds exactly one empty field. That single ",," is
// where two of the damage cases put their quotes.
JournalRow sampleRow()
{
    JournalRow row;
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

class TestJournalRow : public QObject
{
    Q_OBJECT

private slots:
    void rowsComeBackAsWritten_data();
    void rowsComeBackAsWritten();
    void damagedAndForeignRowsAreRefused_data();
    void damagedAndForeignRowsAreRefused();
    void everyEventHasOneName();
    void placesComeBack();
};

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
    // The comma makes the field need quotes, and each inner quote is then doubled, so "kutup" is
    // written as ""kutup"".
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
    greenwich.realTime = QDateTime(QDate(2026, 6, 21), QTime(10, 0, 1, 250), QTimeZone::utc());
    QTest::newRow("at Greenwich: +00:00, not Z")
        << greenwich
        << QByteArray("2026-06-21T10:00:01.250+00:00,2026-06-21T12:59:59.005,"
                      "sample,95.250,96.125,00000,,72.500,180.004\n");
    JournalRow huge = sampleRow();
    huge.motorAngle = 1234567.5; // typed into the angle dialog
    // Beyond the range of a 64-bit integer, and written in full without an exponent. 1e20 is 2^20
    // * 5^20 with 5^20 below 2^53, so a double holds it exactly and the digits are true.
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
    const std::optional<JournalRow> back = parseJournalRow(QByteArrayView(line).chopped(1));
    QVERIFY(back.has_value());
    QCOMPARE(back->realTime, row.realTime);
    // QDateTime compares moments, so 13:00+03:00 equals 10:00+00:00; a lost offset would pass the
    // comparison above.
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
    // The 8 is the length of ",sample,", so the cut keeps the comma and leaves a fourth, empty
    // field where nine are due.
    QTest::newRow("cut after a comma") << good.left(good.indexOf(",sample,") + 8);
    QTest::newRow("one field too many") << good + ",x";
    QTest::newRow("an unknown event") << QByteArray(good).replace("sample", "sampel");
    QTest::newRow("a time without its offset") << QByteArray(good).replace("+03:00", "");
    QTest::newRow("a time that is no time") << QByteArray(good).replace("T13:00", "T25:00");
    // Both halves still read as numbers, but the line now has ten fields and the later ones have
    // moved by one.
    QTest::newRow("a comma for a point") << QByteArray(good).replace("95.250", "95,250");
    QTest::newRow("an angle in words") << QByteArray(good).replace("95.250", "doksan");
    QTest::newRow("nan") << QByteArray(good).replace("95.250", "nan");
    QTest::newRow("lines of the wrong length") << QByteArray(good).replace("00000", "0000");
    QTest::newRow("an open quote") << QByteArray(good).replace(",,", ",\"open,");
    QTest::newRow("text after a closing quote") << QByteArray(good).replace(",,", ",\"a\"b,");
    QTest::newRow("a foreign CSV") << QByteArray("Date,Open,High,Low,Close");
    // The length is given because the bytes begin with a zero, which would otherwise end the text
    // at once.
    QTest::newRow("binary") << QByteArray("\x00\xff\x7f,\x01", 5);
}

void TestJournalRow::damagedAndForeignRowsAreRefused()
{
    QFETCH(QByteArray, line);
    QVERIFY(!parseJournalRow(line).has_value());
}

void TestJournalRow::everyEventHasOneName()
{
    QSet<QByteArray> names;
    // Assumes the events are numbered without gaps from 0 to Sample; one placed after Sample would
    // not be visited.
    for (int i = 0; i <= static_cast<int>(JournalEvent::Sample); ++i) {
        const auto event = static_cast<JournalEvent>(i);
        const QByteArrayView name = journalEventName(event);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
        QCOMPARE(journalEventOf(name), std::optional(event));
        names.insert(name.toByteArray());
    }
    QCOMPARE(names.size(), static_cast<int>(JournalEvent::Sample) + 1);
}

void TestJournalRow::placesComeBack()
{
    // The semicolon separates the parts of the text, so the one in the name is written as a blank.
    // With the blank already there the name comes back with two, which is why expected differs
    // from place.
    const JournalPlace place{QStringLiteral("Şanlıurfa; merkez"), 37.1591, -38.7969, 3, 1};
    const QString text = placeText(place);
    QCOMPARE(text, QStringLiteral("yer=Şanlıurfa  merkez; enlem=37.1591; boylam=-38.7969; "
                                  "saat dilimi=3; yaz saati=1"));
    JournalPlace expected = place;
    expected.name = QStringLiteral("Şanlıurfa  merkez");
    QCOMPARE(placeOf(text), std::optional(expected));
    // 97.1 is still a number but lies beyond the 90 degrees a latitude can have.
    QVERIFY(!placeOf(QString(text).replace(QStringLiteral("37.1591"), QStringLiteral("97.1")))
                 .has_value());
    QVERIFY(!placeOf(QStringLiteral("yer=Ankara")).has_value());
}

QTEST_GUILESS_MAIN(TestJournalRow)
#include "tst_journalrow.moc"
