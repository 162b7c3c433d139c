#include "app/Unit1.h"
#include "journal/journalreader.h"
#include "journal/journalrow.h"
#include "support/programchild.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <optional>

// Automatic run through a change to or from summer time, as an operator in
// Berlin leaves it: the zone "Sistem" and daylight saving "Otomatik", the
// program clock run fast over the night of the change, the whole program on
// the simulated tracker. The target at noon must be the sun's at the summer
// or winter offset, and the journal must say where the offsets changed.

namespace {

const QString kLatitude = QStringLiteral("52.52");
const QString kLongitude = QStringLiteral("13.40");
constexpr double kClockRate = 3600; // an hour of the program clock a second

// A number as the operator types it in the program's locale.
QString typed(const QString& number)
{
    return QString(number).replace(u'.', QLocale().decimalPoint());
}

// argv: the test program, --child, the clock time to end at, then the
// program's own arguments. Once the program clock has passed the end, the
// program is closed as the operator would close it.
int childMain(int argc, char* argv[])
{
    const QTime end = QTime::fromString(QString::fromLatin1(argv[2]), Qt::ISODate);
    return runChildProgram(argc, argv, 2, [end](Tanaf& w, SimulatedTracker&) {
        w.enlemedit->setText(typed(kLatitude));
        w.boylamedit->setText(typed(kLongitude));
        if (!w.selectZoneItem(QStringLiteral("Sistem")) ||
            !w.selectDaylightSavingItem(QStringLiteral("Otomatik")))
            std::_Exit(3);
        w.otomatikcalistirClick(w.otomatikcalistir);
        auto* watch = new QTimer(&w);
        QObject::connect(watch, &QTimer::timeout, &w, [&w, end, watch] {
            if (w.services().clock.now().time() < end)
                return;
            watch->stop();
            closeAsTheOperator(w);
        });
        watch->start(20);
    });
}

// The program's target as the reference tool calculates it, the offset
// given as numbers.
std::optional<double> referenceTarget(const QDateTime& clock, const char* offset)
{
    QProcess tool;
    tool.start(qEnvironmentVariable("ZENITRA_BUILD_DIR") +
                   QStringLiteral("/tools/solar-reference/solar-reference"),
               {QStringLiteral("--at"), clock.toString(Qt::ISODate), QStringLiteral("--lat"),
                kLatitude, QStringLiteral("--lon"), kLongitude, QStringLiteral("--offset"),
                QString::fromLatin1(offset)});
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return std::nullopt;
    const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("program target ")))
            return line.section(u' ', 2).toDouble();
    }
    return std::nullopt;
}

} // namespace

class TestSummerTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void automaticRunFollowsTheChange_data();
    void automaticRunFollowsTheChange();
};

void TestSummerTime::initTestCase()
{
    if (!QTimeZone("Europe/Berlin").isValid())
        QSKIP("the system has no zone Europe/Berlin (tzdata)");
}

void TestSummerTime::automaticRunFollowsTheChange_data()
{
    QTest::addColumn<QString>("from"); // the program clock's start, Berlin's clock
    QTest::addColumn<QTime>("change"); // where the clock reads the new offsets
    QTest::addColumn<int>("daylightBefore");
    QTest::addColumn<int>("daylightAfter");
    QTest::addColumn<QByteArray>("noonOffset");
    QTest::addColumn<QString>("systemZone"); // the child's TZ
    QTest::addColumn<QStringList>("zoneArguments");

    QTest::newRow("into summer time, 28 March 2027")
        << "2027-03-28T01:40:00" << QTime(3, 0) << 0 << 60 << QByteArray("+02:00")
        << "Europe/Berlin" << QStringList();
    QTest::newRow("back from it, 31 October 2027")
        << "2027-10-31T01:40:00" << QTime(2, 0) << 60 << 0 << QByteArray("+01:00")
        << "Europe/Berlin" << QStringList();
    // A board whose system runs in universal time, given the zone by name.
    QTest::newRow("the zone named on the command line")
        << "2027-03-28T01:40:00" << QTime(3, 0) << 0 << 60 << QByteArray("+02:00") << "UTC"
        << QStringList{"--zone", "Europe/Berlin", "--dst", "auto"};
}

void TestSummerTime::automaticRunFollowsTheChange()
{
    QFETCH(QString, from);
    QFETCH(QTime, change);
    QFETCH(int, daylightBefore);
    QFETCH(int, daylightAfter);
    QFETCH(QByteArray, noonOffset);
    QFETCH(QString, systemZone);
    QFETCH(QStringList, zoneArguments);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile places(dir.filePath(QStringLiteral("yerler.dat")));
    QVERIFY(places.open(QIODevice::WriteOnly)); // no places: the place is the one typed
    places.close();
    const QString journal = dir.filePath(QStringLiteral("journal"));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TZ"), systemZone);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir.path());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList arguments{QString::fromLatin1(kChildArgument),
                                QStringLiteral("12:05:00"),
                                QStringLiteral("-platform"),
                                QStringLiteral("offscreen"),
                                QStringLiteral("--sim-clock"),
                                from,
                                QStringLiteral("--sim-clock-rate"),
                                QString::number(kClockRate),
                                QStringLiteral("--sim-speed"),
                                QStringLiteral("60"),
                                QStringLiteral("--unattended"),
                                QStringLiteral("--journal"),
                                journal};
    program.start(QCoreApplication::applicationFilePath(), arguments + zoneArguments);
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);

    QList<JournalRow> rows;
    const QDir folder(journal);
    for (const QString& name : folder.entryList({QStringLiteral("*.csv")}, QDir::Files))
        rows += readJournalDay(folder.filePath(name)).rows;
    QVERIFY(!rows.isEmpty());

    // The place rows: the offsets at the start, then the new ones where the
    // clock first reads them, the zone named in both.
    QList<std::pair<QTime, JournalPlace>> placeRows;
    for (const JournalRow& row : rows) {
        if (row.event != JournalEvent::Place)
            continue;
        const std::optional<JournalPlace> place = placeOf(row.text);
        QVERIFY2(place, qPrintable(row.text));
        QVERIFY2(place->zoneName == QStringLiteral("Europe/Berlin"),
                 qPrintable(row.programClock.toString(Qt::ISODate) + u' ' + row.text));
        QCOMPARE(place->zoneMinutes, 60);
        if (placeRows.isEmpty() ||
            placeRows.back().second.daylightSavingMinutes != place->daylightSavingMinutes)
            placeRows.append({row.programClock.time(), *place});
    }
    QCOMPARE(placeRows.size(), 2);
    QCOMPARE(placeRows[0].second.daylightSavingMinutes, daylightBefore);
    QCOMPARE(placeRows[1].second.daylightSavingMinutes, daylightAfter);
    // Written at the first tick after the change: a tick is 2 ms, 7 s of this clock.
    const QTime changedAt = placeRows[1].first;
    QVERIFY2(changedAt >= change && changedAt < change.addSecs(60),
             qPrintable(changedAt.toString(Qt::ISODate)));

    // The target at noon of the new offsets, as automatic run sampled it.
    const auto noon = std::find_if(rows.begin(), rows.end(), [](const JournalRow& row) {
        return row.event == JournalEvent::Sample && row.programClock.time() >= QTime(12, 0);
    });
    QVERIFY(noon != rows.end());
    QVERIFY(noon->programClock.time() < QTime(12, 1));
    QVERIFY(noon->targetAngle.has_value());
    QDateTime clock = noon->programClock;
    clock.setTime(QTime(clock.time().hour(), clock.time().minute(), clock.time().second()));
    const std::optional<double> reference = referenceTarget(clock, noonOffset.constData());
    QVERIFY(reference);
    QVERIFY2(std::abs(*noon->targetAngle - *reference) <= 0.01,
             qPrintable(QStringLiteral("target %1° at %2, the reference %3° at %4")
                            .arg(*noon->targetAngle)
                            .arg(clock.toString(Qt::ISODate))
                            .arg(*reference)
                            .arg(QString::fromLatin1(noonOffset))));
}

int main(int argc, char* argv[])
{
    return childOrTests<TestSummerTime>(argc, argv, childMain);
}

#include "tst_summertime.moc"
