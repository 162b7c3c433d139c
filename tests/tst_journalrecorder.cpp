// The journal as the program keeps it, on the whole program's windows: the
// place in use as the operator changes it, and a disk that fills up.

#include "support/faultrig.h"

#include "toolkit/statuspanels.h"

#include <QPushButton>

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace std::chrono_literals;

class TestJournalRecorder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placesTakenAreWrittenWithinASecond();
    void aFullDiskIsToldOnceAndTrackingGoesOn();
    void aSunMessageOnEveryTickIsTwoRows();
    void endRowsShowTheLinesAfterTheOffWrite_data();
    void endRowsShowTheLinesAfterTheOffWrite();
    void aDayFileBegunDuringARunStartsWithThePlace();
};

Q_DECLARE_METATYPE(JournalEvent)

namespace {

QString nameOf(JournalEvent event)
{
    return QString::fromLatin1(journalEventName(event).toByteArray());
}

// The first row of `event` in a day file.
std::optional<JournalRow> firstRowOf(const QString& path, JournalEvent event)
{
    for (const JournalRow& row : readJournalDay(path).rows)
        if (row.event == event)
            return row;
    return std::nullopt;
}

} // namespace

void TestJournalRecorder::initTestCase()
{
    // As main() does: a write past the size limit fails instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestJournalRecorder::placesTakenAreWrittenWithinASecond()
{
    FaultRig rig;
    Tanaf& w = rig.main();
    // Typed, the fields are no place in use yet: "Hesapla" takes them.
    w.enlemedit->setText(QStringLiteral("41"));
    w.boylamedit->setText(QStringLiteral("29"));
    rig.runTimers(1100ms);
    QVERIFY(rig.journalEvents().filter(QStringLiteral("place:")).isEmpty());
    w.formulbulClick(w.formulbul);
    rig.runTimers(1100ms);
    w.boylamedit->setText(QStringLiteral("28"));
    w.formulbulClick(w.formulbul);
    rig.runTimers(1100ms);
    w.formulbulClick(w.formulbul);
    rig.runTimers(1100ms); // nothing changed: no row
    QStringList places = rig.journalEvents().filter(QStringLiteral("place:"));
    QCOMPARE(places.size(), 2);
    QVERIFY2(places[0].contains(QStringLiteral("enlem=41.0000; boylam=29.0000")),
             qPrintable(places[0]));
    QVERIFY2(places[1].contains(QStringLiteral("boylam=28.0000")), qPrintable(places[1]));
}

// The file stops growing past the size limit: the report comes once, the
// run goes on, and the first row written again takes it away.
void TestJournalRecorder::aFullDiskIsToldOnceAndTrackingGoesOn()
{
    FaultRig rig(SimulatorSettings{}, FaultRig::Time::Stepped);
    Tanaf& w = rig.main();
    w.saataciedit->setText(QStringLiteral("100"));
    rig.runTimers(5ms);
    rlimit previous{};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &previous) == 0);
    const QString day = rig.journalDay(rig.clock.today());
    const auto size = rlim_t(QFileInfo(day).size() + 10);
    rlimit full{size, previous.rlim_max};
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &full) == 0);

    w.manuelcalistirClick(w.manuelcalistir);
    rig.runTimers(200ms);
    rig.settleJournal();
    const QString told = w.Durum->panelText(1);
    QVERIFY2(told.startsWith(QStringLiteral("Günlük yazılamadı: ")) && told.contains(day),
             qPrintable(told));
    w.manuelcalistirClick(w.manuelcalistir); // its stop: a second failing row, the same report
    rig.runTimers(5ms);
    rig.settleJournal();
    QCOMPARE(w.Durum->panelText(1), told);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &previous) == 0);
    QVERIFY(rig.tracker.trueAngle() > 24.5); // the run went on without its rows
    QVERIFY(rig.driveLinesOff());

    w.manuelcalistirClick(w.manuelcalistir);
    rig.runTimers(5ms);
    rig.settleJournal();
    QVERIFY2(!w.Durum->panelText(1).startsWith(QStringLiteral("Günlük yazılamadı")),
             qPrintable(w.Durum->panelText(1)));
    QVERIFY(rig.journalEvents().last().startsWith(QStringLiteral("manual-start")));
    w.manuelcalistirClick(w.manuelcalistir);
}

// Far in the north at midsummer every automatic tick's calculation says the
// sun never sets: one row when it begins, one with its count when it ends.
void TestJournalRecorder::aSunMessageOnEveryTickIsTwoRows()
{
    FaultRig rig;
    Tanaf& w = rig.main();
    w.enlemedit->setText(QStringLiteral("80"));
    w.boylamedit->setText(QStringLiteral("20"));
    w.otomatikcalistirClick(w.otomatikcalistir);
    rig.runTimers(200ms);
    // Automatic run takes the place when it starts.
    w.otomatikcalistirClick(w.otomatikcalistir);
    w.enlemedit->setText(QStringLiteral("40"));
    w.otomatikcalistirClick(w.otomatikcalistir);
    rig.runTimers(20ms);
    w.otomatikcalistirClick(w.otomatikcalistir);
    rig.runTimers(5ms);

    const QStringList rows = rig.journalEvents();
    const QStringList messages = rows.filter(QStringLiteral("sun-message"));
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].startsWith(QStringLiteral("sun-message: Güneş asla batmayacak")),
             qPrintable(messages[0]));
    static const QRegularExpression end(QStringLiteral("^sun-message-end: ([0-9]+) tik sürdü$"));
    const QRegularExpressionMatch match = end.match(messages[1]);
    QVERIFY2(match.hasMatch(), qPrintable(messages[1]));
    QVERIFY(match.captured(1).toInt() > 20); // an automatic tick every 2 ms
}

// A drive that stops switches its line off after it has read the lines: the
// end row shows them as the stop left them, both drive lines off.
void TestJournalRecorder::endRowsShowTheLinesAfterTheOffWrite_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<JournalEvent>("end");
    QTest::addColumn<QString>("text");
    QTest::newRow("a manual run reaching its target")
        << false << JournalEvent::ManualEnd << QStringLiteral("Hedefe ulaşıldı");
    QTest::newRow("an automatic move") << true << JournalEvent::MoveEnd << QString();
}

void TestJournalRecorder::endRowsShowTheLinesAfterTheOffWrite()
{
    QFETCH(bool, automatic);
    QFETCH(JournalEvent, end);
    QFETCH(QString, text);
    FaultRig rig;
    Tanaf& w = rig.main();
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    TrackerEngine& engine = w.engine();
    if (automatic) {
        w.otomatikcalistirClick(w.otomatikcalistir);
        QVERIFY(rig.runTimersUntil([&] { return engine.ileritmr->isEnabled(); }, 1000ms));
    } else {
        w.saataciedit->setText(QStringLiteral("30"));
        w.manuelcalistirClick(w.manuelcalistir);
    }
    rig.runTimers(10ms);
    QVERIFY(rig.tracker.forwardDrive());
    QVERIFY(rig.runTimersUntil([&] { return !engine.ileritmr->isEnabled(); }, 60000ms));
    QVERIFY(rig.driveLinesOff());

    const std::optional<JournalRow> row = firstRowOf(rig.journalDay(rig.clock.today()), end);
    QVERIFY(row.has_value());
    QCOMPARE(row->text, text);
    QCOMPARE(row->lines.left(2), QStringLiteral("00"));
    if (automatic)
        w.otomatikcalistirClick(w.otomatikcalistir);
}

// A run over midnight of the program clock writes on in the next day's file:
// the file starts with the place in use, as the program's first file does
// after its start row, so that the day's chart knows where it tracked.
void TestJournalRecorder::aDayFileBegunDuringARunStartsWithThePlace()
{
    FaultRig rig(SimulatorSettings{}, FaultRig::Time::Stepped,
                 QDateTime(QDate(2007, 6, 21), QTime(23, 59, 59)));
    Tanaf& w = rig.main();
    w.enlemedit->setText(QStringLiteral("39.93"));
    w.boylamedit->setText(QStringLiteral("32.86"));
    w.formulbulClick(w.formulbul);
    rig.recorder->programStarted(QStringLiteral("Zenitra"));
    const std::optional<JournalRow> place =
        firstRowOf(rig.journalDay(rig.clock.today()), JournalEvent::Place);
    QVERIFY(place.has_value());

    w.saataciedit->setText(QStringLiteral("30"));
    w.manuelcalistirClick(w.manuelcalistir);
    rig.runTimers(10ms);
    QVERIFY(rig.tracker.forwardDrive());
    rig.clock.set(QDateTime(QDate(2007, 6, 22), QTime(0, 0, 1)));
    QVERIFY(rig.runTimersUntil([&] { return !w.engine().ileritmr->isEnabled(); }, 60000ms));

    const QList<JournalRow> rows = readJournalDay(rig.journalDay(rig.clock.today())).rows;
    QVERIFY(rows.size() >= 2);
    QCOMPARE(nameOf(rows[0].event), nameOf(JournalEvent::Place));
    QCOMPARE(rows[0].text, place->text);
    QCOMPARE(nameOf(rows[1].event), nameOf(JournalEvent::ManualEnd));
    // A place row of its own is written only where a file begins.
    QCOMPARE(firstRowOf(rig.journalDay(QDate(2007, 6, 21)), JournalEvent::Place)->text,
             place->text);
    int places = 0;
    for (const JournalRow& row : rows)
        places += row.event == JournalEvent::Place ? 1 : 0;
    QCOMPARE(places, 1);
}

QTEST_MAIN(TestJournalRecorder)
#include "tst_journalrecorder.moc"
