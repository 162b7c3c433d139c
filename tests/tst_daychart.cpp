/*
 * Tests how one day's journal file is read and how the day chart draws it. The reader tests put
 * bytes, or something that is no regular file, at a day's path and compare the rows, the error and
 * the skipped count that come back. The window tests build a ChartFixture, write a day file, drive
 * the chart through showDay, open, reload or livePoll, and then read its series and labels
 * directly. Expected sun values come from sunAt for the same place and hour. The last test opens
 * the chart by clicking through the program's own windows.
 */
#include "app/Unit1.h"
#include "journal/journalreader.h"
#include "port/memoryport.h"
#include "port/services.h"
#include "support/fifopartner.h"
#include "support/journalday.h"
#include "support/programfixture.h"
#include "support/scripted.h"
#include "toolkit/handlerguard.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowtimer.h"
#include "views/daychart.h"
#include "views/resim.h"

#include <QApplication>
#include <QChartView>
#include <QDateEdit>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

// Lets a test table hold lists of rows, as addColumn and QFETCH pass their values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(QList<JournalRow>)

namespace {

// The day nearly every test works on. Some tests spell it out as text, such as "2007-06-21.csv"
// and the suggested picture name, so a change here must be made there too.
const QDate kDay(2007, 6, 21);

JournalRow rowAt(QTime time, JournalEvent event, double motor, QString text = {})
{
    return journalRowAt(kDay, time, event, motor, std::move(text));
}

// The row as the file holds it, with its line break at the end. Tests that need an unfinished last
// line or a bare line chop that one byte.
QByteArray line(const JournalRow& row)
{
    return formatJournalRow(row);
}

// The x of a point as the chart's time axis counts it.
qint64 msAt(QDate day, QTime time)
{
    // Day and time are read as local time, just like the programClock of the rows, so both sides
    // agree in whatever zone the tests run.
    return QDateTime(day, time).toMSecsSinceEpoch();
}

// The main window's inputs for İzmir: another place than the journal's.
DayChart::MainInputs izmirInputs()
{
    // The values are texts, as an operator would type them. Zone +02 with a daylight saving of 1
    // puts İzmir three hours ahead of UTC.
    return {QStringLiteral("İZMİR"),
            {kDay, QStringLiteral("+02"), QStringLiteral("27.14"), QStringLiteral("38.42"),
             QStringLiteral("1"), QTime(12, 0)}};
}

// The y at the point whose x is `at`, or nothing.
std::optional<double> valueAt(const QXYSeries* series, qint64 at)
{
    // The x must match to the millisecond, with no interpolation, so ask only for times at which
    // the curve has a point. Milliseconds since 1970 are about 1.18e12 for this day, which a
    // double holds exactly.
    for (const QPointF& point : series->points()) {
        if (qint64(point.x()) == at)
            return point.y();
    }
    return std::nullopt;
}

// A day chart on its own, over a journal folder of the test's, with the
// main window's inputs and motor angle as the test sets them.
struct ChartFixture
{
    // Without a journal the source's folder stays unset, which the chart reports as no journal
    // being kept. The default clock stands at 15:00 on kDay, so that day is "today" for open and
    // livePoll.
    explicit ChartFixture(bool keepsJournal = true, QDateTime now = QDateTime(kDay, QTime(15, 0)))
        : clock(std::move(now)), services{dialogs, clock, port}
    {
        DayChart::Source source;
        if (keepsJournal)
            source.journalFolder = folder.path();
        // Both callbacks read the fixture's members when called, so a test can change inputs or
        // motor and see the new value at the next reload or poll. They capture this, so the
        // fixture has to stay where it was built.
        source.mainInputs = [this] { return inputs; };
        source.motorAngle = [this] { return motor; };
        chart = std::make_unique<DayChart>(services, std::move(source));
    }

    QString dayFile(QDate day = kDay) const { return journalDayPath(folder.path(), day); }
    bool write(const QList<JournalRow>& rows, QDate day = kDay) const
    {
        // Replaces the day's file with exactly these rows. To add a row, a test appends it to its
        // list and writes the whole list again.
        return writeFileBytes(dayFile(day), journalBytes(rows));
    }

    // The order of the members matters. services is built from dialogs, clock and port, so it
    // comes after them, and chart is last so that it is destroyed before everything it uses.
    QTemporaryDir folder;
    ScriptedDialogs dialogs;
    ScriptedClock clock;
    MemoryPort port;
    Services services;
    DayChart::MainInputs inputs = izmirInputs();
    long double motor = 24.0L;
    std::unique_ptr<DayChart> chart;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the one
// of the same name. The class has no data members, so tests share nothing through it.
class TestDayChart : public QObject
{
    Q_OBJECT

private slots:
    // The reader.
    void readsTheRowsOfADayFile_data();
    void readsTheRowsOfADayFile();
    void aMissingFileIsAnEmptyDay();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void gathersWhatTheChartDraws();

    // The window.
    void drawsTheJournalsDay();
    void targetFollowsThePlaceOfEachStretch();
    void fallsBackToTheMainWindowsInputs();
    void statusLineSaysWhatWasRead_data();
    void statusLineSaysWhatWasRead();
    void previousAndNextDay();
    void todayFollowsTheRunningProgram();
    void savesTheChartAtItsShownSize();
    void openedFromTheGraphWindowWholeOnTheScreen();
};

// Each entry gives the raw bytes, the rows that must survive and the number of lines counted as
// damaged. Lines that are empty or repeat the header count as neither.
void TestDayChart::readsTheRowsOfADayFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<JournalRow>>("rows");
    QTest::addColumn<int>("skipped");

    const JournalRow start = rowAt(QTime(6, 0), JournalEvent::AutomaticStart, 24.0);
    JournalRow sample = rowAt(QTime(6, 1), JournalEvent::Sample, 24.5);
    // Only this row fills the target and sun columns, so the table covers rows with those columns
    // both set and left out.
    sample.targetAngle = 10.25;
    sample.sunAltitude = 3.5;
    sample.sunAzimuth = 62.0;
    // The text holds a comma and quotation marks, so it comes back whole only if writer and reader
    // agree on the quoting.
    const JournalRow night =
        rowAt(QTime(20, 30), JournalEvent::NightReturn, 150.0, QStringLiteral("gece, \"eve\""));
    const QByteArray header = journalHeader();
    const QList<JournalRow> all{start, sample, night};
    const QByteArray good = line(start) + line(sample) + line(night);

    QTest::newRow("good rows") << header + good << all << 0;
    QTest::newRow("the header twice, empty lines")
        << header + line(start) + "\n" + header + line(sample) + "\n\n" + line(night) << all << 0;
    // The four skipped lines are the sample cut at 40 bytes, the foreign heading, the binary line
    // and the line of three spaces. The binary line needs its length of 7 spelled out because it
    // begins with a NUL byte, where a plain C string would end.
    QTest::newRow("damaged, foreign and binary lines")
        << header + line(start) + line(sample).left(40) + "\n" + "Date,Open,High,Low,Close\n" +
               QByteArray("\x00\xff\xfe\x01,,\x80", 7) + "\n" + line(sample) + "   \n" + line(night)
        << all << 4;
    QTest::newRow("CR LF lines") << QByteArray(header + good).replace("\n", "\r\n") << all << 0;
    // A complete row counts even without its line break. The next entry is the contrast: there the
    // last row stops after 30 bytes, so it is dropped and counted as damaged.
    QTest::newRow("no line break after the last row") << header + good.chopped(1) << all << 0;
    QTest::newRow("the last row cut by a kill")
        << header + line(start) + line(sample) + line(night).left(30) << all.mid(0, 2) << 1;
    // The mark stands in front of the header. Were it not removed first, the header line would not
    // be recognised and the skipped count would be 1 instead of 0.
    QTest::newRow("a spreadsheet's byte order mark") << "\xEF\xBB\xBF" + header + good << all << 0;
    QTest::newRow("no header") << good << all << 0;
    QTest::newRow("an empty file") << QByteArray() << QList<JournalRow>() << 0;
    // With no line break among them the 5000 bytes are a single line, hence one skipped line.
    QTest::newRow("nothing but NUL bytes") << QByteArray(5000, '\0') << QList<JournalRow>() << 1;
}

void TestDayChart::readsTheRowsOfADayFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<JournalRow>, rows);
    QFETCH(int, skipped);

    QTemporaryDir folder;
    const QString path = journalDayPath(folder.path(), kDay);
    QVERIFY(path.endsWith(QStringLiteral("/2007-06-21.csv")));
    QVERIFY(writeFileBytes(path, bytes));
    const JournalDay day = readJournalDay(path);
    QVERIFY(day.found);
    QCOMPARE(day.error, QString());
    QCOMPARE(day.skipped, skipped);
    // The sizes are compared first because a failed QCOMPARE leaves the function, which keeps
    // at(i) in the loop below within range.
    QCOMPARE(day.rows.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QVERIFY2(day.rows.at(i) == rows.at(i), qPrintable(QString::number(i)));
}

// Covers both a folder without the day's file and a folder that does not exist. Neither is an
// error: found is false and the error text stays empty, which tells a day without a journal from
// one that could not be read.
void TestDayChart::aMissingFileIsAnEmptyDay()
{
    QTemporaryDir folder;
    for (const QString& path : {journalDayPath(folder.path(), kDay),
                                journalDayPath(folder.filePath(QStringLiteral("yok")), kDay)}) {
        const JournalDay day = readJournalDay(path);
        QVERIFY(!day.found);
        QCOMPARE(day.error, QString());
        QVERIFY(day.rows.isEmpty());
        QCOMPARE(day.skipped, 0);
    }
}

void TestDayChart::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a FIFO") << QStringLiteral("fifo")
                            << QStringLiteral(
                                   "düzenli bir dosya değil (adlandırılmış boru (FIFO))");
    QTest::newRow("a folder") << QStringLiteral("folder")
                              << QStringLiteral("düzenli bir dosya değil (klasör)");
    QTest::newRow("a device") << QStringLiteral("device")
                              << QStringLiteral("düzenli bir dosya değil (karakter aygıtı)");
    QTest::newRow("too large") << QStringLiteral("large")
                               << QStringLiteral("bir günün günlüğü için çok büyük");
    // This reason is the operating system's own error text, so it must match what the system says,
    // while the other reasons are the program's Turkish ones.
    QTest::newRow("unreadable") << QStringLiteral("unreadable")
                                << QStringLiteral("Permission denied");
}

void TestDayChart::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    QTemporaryDir folder;
    QString path = journalDayPath(folder.path(), kDay);
    // Declared outside the branches so that the partner keeps its end of the FIFO until
    // readJournalDay has returned.
    std::unique_ptr<FifoPartner> partner;
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Were the FIFO opened, the reader would get a line from here
        // instead of waiting for ever.
        partner = std::make_unique<FifoPartner>(path, FifoPartner::Writer);
        QVERIFY(partner->ready());
    } else if (kind == QLatin1String("folder")) {
        // The folder takes the very name the day's file would have, so the reader meets it at its
        // usual path.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("2007-06-21.csv")));
    } else if (kind == QLatin1String("device")) {
        // The path is a symbolic link to a device. The expected reason names a character device,
        // so the kind is judged by what the link points to.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    } else if (kind == QLatin1String("large")) {
        QVERIFY(writeFileBytes(path, journalHeader()));
        // Growing the file gives a size one byte over the limit without writing that much data, so
        // the case stays quick even for a large limit.
        QVERIFY(QFile::resize(path, kJournalDayMostBytes + 1));
    } else {
        // Permission bits do not stop root, so the read would succeed there and the case would
        // prove nothing.
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(writeFileBytes(path, journalHeader()));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    const JournalDay day = readJournalDay(path);
    // Something is at the path, so found is true although no row could be read. Only a missing
    // file gives false.
    QVERIFY(day.found);
    QVERIFY2(
        day.error.startsWith(QStringLiteral("Günlük okunamadı: ") + path + QStringLiteral(": ")),
        qPrintable(day.error));
    QVERIFY2(day.error.contains(reason), qPrintable(day.error));
    QVERIFY(day.rows.isEmpty());
    QCOMPARE(day.skipped, 0);
}

void TestDayChart::gathersWhatTheChartDraws()
{
    QList<JournalRow> rows = simulatedJournalDay(kDay, ankara());
    // A row of another date (a clock set back) is left out; a place row that
    // names no place draws nothing.
    rows.prepend(journalRowAt(kDay.addDays(-1), QTime(23, 59), JournalEvent::MotorWatch, 99.0));
    rows.append(rowAt(QTime(23, 30), JournalEvent::Place, 24.0, QStringLiteral("yer=?")));
    // A number of 400 digits would read as an infinity: the row is a damaged one.
    QVERIFY(
        !parseJournalRow(formatJournalRow(rowAt(QTime(23, 40), JournalEvent::ForwardEndSwitch, 1.0))
                             .chopped(1)
                             .replace(",1.000,", "," + QByteArray(400, '9') + ",")));
    const JournalDayChart chart = journalDayChart(rows, kDay);

    // The place row with "yer=?" was added as well, so a count of one shows that it opened no
    // stretch of its own.
    QCOMPARE(chart.places.size(), 1);
    QCOMPARE(chart.places.first().place, ankara());
    QCOMPARE(chart.places.first().from, QDateTime(kDay, QTime(4, 0)));
    QCOMPARE(chart.forwardEnd, std::optional(156.0));
    // Only the row of the day before is missing. The "yer=?" row names no place, but its motor
    // angle still counts as a point of the panel.
    QCOMPARE(chart.motor.size(), rows.size() - 1);
    qsizetype samples = 0;
    // The comparison adds 1 or 0. The row of the day before is no sample, so it does not disturb
    // this count.
    for (const JournalRow& row : rows)
        samples += row.event == JournalEvent::Sample;
    QCOMPARE(chart.samples, samples);

    QStringList marks;
    for (const JournalDayChart::Mark& mark : chart.marks)
        marks.append(QString::fromLatin1(journalEventName(mark.event).toByteArray()));
    // The full list, in order, also shows that samples and place rows leave no mark.
    QCOMPARE(marks,
             (QStringList{QStringLiteral("both-lines-on"), QStringLiteral("night-return"),
                          QStringLiteral("automatic-halted"), QStringLiteral("program-end")}));
    QCOMPARE(chart.marks.at(0).kind, JournalDayChart::MarkKind::Fault);
    QCOMPARE(chart.marks.at(1).kind, JournalDayChart::MarkKind::NightReturn);
    QCOMPARE(chart.marks.at(2).kind, JournalDayChart::MarkKind::Stopped);
    QCOMPARE(chart.marks.at(1).text, QStringLiteral("Gece: panel eve dönüyor"));
}

void TestDayChart::drawsTheJournalsDay()
{
    ChartFixture f;
    const QList<JournalRow> rows = simulatedJournalDay(kDay, ankara());
    QVERIFY(f.write(rows));
    f.chart->showDay(kDay);
    const DayChart& c = *f.chart;

    QCOMPARE(c.windowTitle(), QStringLiteral("Gün Grafiği"));
    QCOMPARE(c.datePicker->date(), kDay);
    QCOMPARE(c.statusLine->text(), QStringLiteral("%1 satır").arg(rows.size()));

    // The panel: every row, each with its motor angle.
    QCOMPARE(c.panelSeries->count(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(qint64(c.panelSeries->at(i).x()), rows.at(i).programClock.toMSecsSinceEpoch());
        QCOMPARE(c.panelSeries->at(i).y(), *rows.at(i).motorAngle);
    }

    // The target from the journal's place, Ankara, not the main window's
    // İzmir, whose sun rises 23 minutes later: 0 at sunrise, 180 at sunset,
    // 90 near solar noon, in five-minute steps between.
    QCOMPARE(c.placeSource(), DayChart::PlaceSource::Journal);
    // QVERIFY2 prints the whole line on failure, which a bare contains check would not show.
    QVERIFY2(c.placeLine->text().contains(QStringLiteral("günlükten: ANKARA")),
             qPrintable(c.placeLine->text()));
    const gunessonucu sun = sunAt(ankara(), kDay, 12.0);
    const QList<QPointF> target = c.targetSeries->points();
    QCOMPARE(target.first().y(), 0.0);
    QCOMPARE(target.last().y(), 180.0);
    // sunAt gives sunrise as hours with a fraction, which 3600000 turns into milliseconds: 5.5
    // becomes 19800000, which is 05:30. The check below allows a second for rounding.
    const qint64 sunrise =
        QDateTime(kDay, QTime(0, 0)).addMSecs(qint64(sun.dogus * 3600000)).toMSecsSinceEpoch();
    QVERIFY(std::abs(target.first().x() - double(sunrise)) < 1000.0);
    const double izmirSunrise = double(sunAt(izmir(), kDay, 12.0).dogus);
    // Guards the check above: the two sunrises must lie more than 18 minutes apart, or a curve
    // drawn for the wrong place might pass.
    QVERIFY(std::abs(double(sun.dogus) - izmirSunrise) > 0.3);
    // Counts the five-minute steps between sunrise and sunset. With 5.30 and 20.30 hours, for
    // example, the products are 63.6 and 243.6, so steps 64 to 243 make 180. The curve then has
    // 182 points, as sunrise and sunset add one each.
    const int steps =
        int(std::floor(double(sun.batis) * 12)) - int(std::ceil(double(sun.dogus) * 12)) + 1;
    QCOMPARE(target.size(), steps + 2);
    for (const QPointF& point : target)
        QVERIFY(point.y() >= 0.0 && point.y() <= 180.0);
    QCOMPARE(valueAt(c.targetSeries, msAt(kDay, QTime(14, 0))),
             std::optional(double(sunAt(ankara(), kDay, 14.0).hedefaci)));
    // The sun's altitude all day, every five minutes.
    QCOMPARE(c.altitudeSeries->count(), 24 * 12 + 1);
    QCOMPARE(qint64(c.altitudeSeries->points().first().x()), msAt(kDay, QTime(0, 0)));
    QCOMPARE(qint64(c.altitudeSeries->points().last().x()), msAt(kDay.addDays(1), QTime(0, 0)));
    QCOMPARE(valueAt(c.altitudeSeries, msAt(kDay, QTime(13, 0))),
             std::optional(double(sunAt(ankara(), kDay, 13.0).yukseklik)));

    // The home angle and the forward end switch as lines across the day.
    QCOMPARE(c.homeSeries->points(),
             (QList<QPointF>{QPointF(msAt(kDay, QTime(0, 0)), 24.0),
                             QPointF(msAt(kDay.addDays(1), QTime(0, 0)), 24.0)}));
    QVERIFY(c.forwardEndSeries->isVisible());
    QCOMPARE(c.forwardEndSeries->count(), 2);
    QCOMPARE(c.forwardEndSeries->at(0).y(), 156.0);

    // The marks on the time axis, their texts as the hover shows them.
    QCOMPARE(c.faultMarks->count(), 1);
    // The x is the time of the event. The y is only the height at which marks of this kind are
    // placed and says nothing about the motor angle.
    QCOMPARE(c.faultMarks->at(0), QPointF(msAt(kDay, QTime(12, 0)), c.markHeight(c.faultMarks)));
    QCOMPARE(c.markText(c.faultMarks, c.faultMarks->at(0)),
             QStringLiteral("12:00:00 İki sürüş hattı birden açık: İki sürüş hattı birden açık "
                            "bulundu"));
    QCOMPARE(c.nightReturnMarks->count(), 1);
    // Only the end of the text is checked, so the time of the night return in the simulated day is
    // not fixed here.
    QVERIFY(c.markText(c.nightReturnMarks, c.nightReturnMarks->at(0))
                .endsWith(QStringLiteral("Gece dönüşü: Gece: panel eve dönüyor")));
    // The halt at sunset and the program's end.
    QCOMPARE(c.stopMarks->count(), 2);
    QCOMPARE(c.markText(c.stopMarks, c.stopMarks->at(1)),
             QStringLiteral("23:00:00 Program kapandı: kapatıldı"));
    // Drawing a day must not raise a message box. The same is asked further down for inputs that
    // cannot be converted.
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestDayChart::targetFollowsThePlaceOfEachStretch()
{
    ChartFixture f;
    QList<JournalRow> rows = simulatedJournalDay(kDay, ankara());
    rows.append(rowAt(QTime(13, 0), JournalEvent::Place, 100.0, placeText(izmir())));
    // The place row was appended at the end, so it has to be moved to 13:00. A stable sort keeps
    // rows with equal times in their simulated order.
    std::stable_sort(rows.begin(), rows.end(), [](const JournalRow& a, const JournalRow& b) {
        return a.programClock < b.programClock;
    });
    QVERIFY(f.write(rows));
    f.chart->showDay(kDay);

    // Ankara from midnight (its row came at 04:00) to 13:00, İzmir after.
    for (const auto& [time, place] :
         {std::pair{QTime(10, 0), ankara()}, std::pair{QTime(12, 55), ankara()},
          std::pair{QTime(13, 0), izmir()}, std::pair{QTime(17, 0), izmir()}}) {
        // Hours with a fraction, as sunAt takes them: 12:55 is 46500000 ms, or about 12.917. The
        // times 12:55 and 13:00 are neighbouring steps, so they show that the new place holds from
        // the very minute of its row.
        const double hours = time.msecsSinceStartOfDay() / 3600000.0;
        QCOMPARE(valueAt(f.chart->targetSeries, msAt(kDay, time)),
                 std::optional(double(sunAt(place, kDay, hours).hedefaci)));
    }
    // Ankara's sunrise and İzmir's sunset end the curve.
    QCOMPARE(f.chart->targetSeries->points().last().y(), 180.0);
    const double sunset = double(sunAt(izmir(), kDay, 12.0).batis);
    // Taking midnight from the x leaves the milliseconds since the day began, which are compared
    // with İzmir's sunset to within a second.
    QVERIFY(std::abs(f.chart->targetSeries->points().last().x() - double(msAt(kDay, QTime(0, 0))) -
                     sunset * 3600000.0) < 1000.0);
    QVERIFY(f.chart->placeLine->text().contains(QStringLiteral("ANKARA")));
    QVERIFY(f.chart->placeLine->text().contains(QStringLiteral("13:00'den İZMİR")));
}

void TestDayChart::fallsBackToTheMainWindowsInputs()
{
    ChartFixture f;
    // A journal of samples, no place row.
    QList<JournalRow> rows;
    // With the place rows left out the journal still has its motor angles, so only the source of
    // the target changes.
    for (const JournalRow& row : simulatedJournalDay(kDay, ankara())) {
        if (row.event != JournalEvent::Place)
            rows.append(row);
    }
    QVERIFY(f.write(rows));
    f.chart->showDay(kDay);
    QCOMPARE(f.chart->placeSource(), DayChart::PlaceSource::MainWindow);
    QVERIFY2(f.chart->placeLine->text().contains(QStringLiteral("ana pencereden")),
             qPrintable(f.chart->placeLine->text()));
    QVERIFY(f.chart->placeLine->text().contains(QStringLiteral("İZMİR")));
    QCOMPARE(valueAt(f.chart->targetSeries, msAt(kDay, QTime(14, 0))),
             std::optional(double(sunAt(izmir(), kDay, 14.0).hedefaci)));

    // "Sistem" takes the zone's offsets of the day: İzmir's +02 and 1 in
    // summer, as the zone of Athens has them.
    f.inputs.texts.zoneItem = QStringLiteral("Sistem");
    f.inputs.texts.daylightSaving = QStringLiteral("Otomatik");
    f.inputs.texts.systemZone = QTimeZone("Europe/Athens");
    // Changing the fixture's inputs tells the chart nothing. It asks for them again on reload.
    f.chart->reload();
    QCOMPARE(f.chart->placeSource(), DayChart::PlaceSource::MainWindow);
    QCOMPARE(valueAt(f.chart->targetSeries, msAt(kDay, QTime(14, 0))),
             std::optional(double(sunAt(izmir(), kDay, 14.0).hedefaci)));
    QVERIFY2(f.chart->placeLine->text().contains(QStringLiteral("+02:00")),
             qPrintable(f.chart->placeLine->text()));

    // Inputs that do not convert draw no target, and ask nothing.
    f.inputs.texts.latitude = QStringLiteral("95");
    f.chart->reload();
    QCOMPARE(f.chart->placeSource(), DayChart::PlaceSource::None);
    QCOMPARE(f.chart->targetSeries->count(), 0);
    QCOMPARE(f.chart->altitudeSeries->count(), 0);
    QCOMPARE(f.chart->placeLine->text(),
             QStringLiteral("Hedef açı çizilemedi: Enlem -90 ile 90 arasında olmalı: '95'"));
    // A latitude of 95 costs only the curves that need the sun. The panel's own points come from
    // the journal and stay.
    QCOMPARE(f.chart->panelSeries->count(), rows.size());
    QVERIFY(f.dialogs.messages.isEmpty());
}

void TestDayChart::statusLineSaysWhatWasRead_data()
{
    QTest::addColumn<bool>("keepsJournal");
    QTest::addColumn<QByteArray>("bytes"); // none: no file
    QTest::addColumn<QString>("status");

    const QByteArray row = line(rowAt(QTime(9, 0), JournalEvent::Sample, 30.0));
    QTest::newRow("no journal kept")
        << false << QByteArray() << QStringLiteral("Günlük tutulmuyor (--journal ile açılır)");
    QTest::newRow("no file for the day")
        << true << QByteArray() << QStringLiteral("Bu gün için günlük yok");
    QTest::newRow("rows") << true << journalHeader() + row + row << QStringLiteral("2 satır");
    // The three damaged lines are "bozuk", the row cut at 20 bytes and the two control bytes. The
    // whole rows before and after them are still read.
    QTest::newRow("damaged lines")
        << true << journalHeader() + row + "bozuk\n" + row.left(20) + "\n\x01\x02\n" + row
        << QStringLiteral("2 satır, 3 bozuk satır atlandı");
    // The empty lines at the end do not count, so this is one damaged line. The literal is split
    // after \x7f because the E that follows is a hexadecimal digit and would be taken into the
    // escape.
    QTest::newRow("only damage") << true
                                 << QByteArray("\x7f"
                                               "ELF\x02\x01\x01\n\n\n",
                                               10)
                                 << QStringLiteral("0 satır, 1 bozuk satır atlandı");
}

void TestDayChart::statusLineSaysWhatWasRead()
{
    QFETCH(bool, keepsJournal);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, status);

    ChartFixture f(keepsJournal);
    // Empty bytes mean that no file is written, so this table cannot describe a file that exists
    // but is empty. readsTheRowsOfADayFile covers that one.
    if (!bytes.isEmpty())
        QVERIFY(writeFileBytes(f.dayFile(), bytes));
    f.chart->showDay(kDay);
    QCOMPARE(f.chart->statusLine->text(), status);
    // Whatever was read, the day's target is drawn.
    QVERIFY(f.chart->targetSeries->count() > 100);
}

void TestDayChart::previousAndNextDay()
{
    ChartFixture f;
    const QDate before = kDay.addDays(-1);
    QVERIFY(f.write(simulatedJournalDay(kDay, ankara())));
    const QList<JournalRow> earlier = simulatedJournalDay(before, izmir());
    QVERIFY(f.write(earlier, before));
    f.chart->open();
    QCOMPARE(f.chart->day(), kDay); // today of the program clock
    const qsizetype today = f.chart->panelSeries->count();

    QTest::mouseClick(f.chart->previousButton, Qt::LeftButton);
    QCOMPARE(f.chart->datePicker->date(), before);
    QCOMPARE(f.chart->panelSeries->count(), earlier.size());
    QVERIFY(f.chart->placeLine->text().contains(QStringLiteral("İZMİR")));
    QCOMPARE(qint64(f.chart->homeSeries->at(0).x()), msAt(before, QTime(0, 0)));

    QTest::mouseClick(f.chart->nextButton, Qt::LeftButton);
    QCOMPARE(f.chart->day(), kDay);
    // The same count as at first shows that changing the day replaces the points and does not add
    // to them.
    QCOMPARE(f.chart->panelSeries->count(), today);
    QTest::mouseClick(f.chart->nextButton, Qt::LeftButton);
    QCOMPARE(f.chart->statusLine->text(), QStringLiteral("Bu gün için günlük yok"));
    QCOMPARE(f.chart->panelSeries->count(), 0);
    // No row of the empty day gives the angle of the forward end switch, so the line is hidden and
    // does not keep the value of the day before.
    QVERIFY(!f.chart->forwardEndSeries->isVisible());

    // The picker shows the day it is given.
    f.chart->datePicker->setDate(before);
    // Setting the date is enough to load the day, with no call to showDay from here.
    QCOMPARE(f.chart->panelSeries->count(), earlier.size());
}

void TestDayChart::todayFollowsTheRunningProgram()
{
    ChartFixture f;
    QList<JournalRow> rows{rowAt(QTime(14, 0), JournalEvent::Sample, 100.0)};
    QVERIFY(f.write(rows));
    f.chart->open();
    QVERIFY(f.chart->livePollTimer->isEnabled());
    QCOMPARE(f.chart->livePollTimer->interval(), std::chrono::milliseconds(DayChart::kLivePoll));
    // Opening the chart draws only the journal's row. The running motor angle joins at the first
    // poll.
    QCOMPARE(f.chart->panelSeries->count(), 1);

    // The motor angle now, then the journal's new row in its place among them.
    f.motor = 110.5L;
    // Called directly, so the test need not wait for the timer. The point gets the scripted
    // clock's time, 15:00, and the motor angle of that moment.
    f.chart->livePoll();
    QCOMPARE(f.chart->panelSeries->count(), 2);
    QCOMPARE(f.chart->panelSeries->at(1), QPointF(msAt(kDay, QTime(15, 0)), 110.5));
    rows.append(rowAt(QTime(14, 30), JournalEvent::Sample, 105.0));
    QVERIFY(f.write(rows));
    // Moves the clock to 15:00:05, so the next poll adds a point of its own. The result is two
    // journal rows and two live points, sorted by time although the 14:30 row was read after the
    // 15:00 point was taken.
    f.clock.advanceMs(5000);
    f.chart->livePoll();
    QCOMPARE(f.chart->panelSeries->points(),
             (QList<QPointF>{QPointF(msAt(kDay, QTime(14, 0)), 100.0),
                             QPointF(msAt(kDay, QTime(14, 30)), 105.0),
                             QPointF(msAt(kDay, QTime(15, 0)), 110.5),
                             QPointF(msAt(kDay, QTime(15, 0, 5)), 110.5)}));

    // Another day takes nothing from the running program.
    f.chart->showDay(kDay.addDays(-1));
    f.chart->livePoll();
    // The day before has no file, and the poll must not put the current motor angle on it either.
    QCOMPARE(f.chart->panelSeries->count(), 0);
    // Hidden, it polls nothing.
    f.chart->hide();
    QVERIFY(!f.chart->livePollTimer->isEnabled());
}

void TestDayChart::savesTheChartAtItsShownSize()
{
    ChartFixture f;
    QVERIFY(f.write(simulatedJournalDay(kDay, ankara())));
    f.chart->open();
    // The picture is compared with the size of the chart view, so the window must really be on the
    // screen before anything is saved.
    QVERIFY(QTest::qWaitForWindowExposed(f.chart.get()));
    QTemporaryDir pictures;

    // Cancelled: nothing is written.
    runHandler(f.dialogs, [&] { f.chart->save(); });
    // No file name was queued, so the scripted dialog answers as if cancelled. It still records
    // its title, suggested name and filter, joined by bars.
    QCOMPARE(f.dialogs.saveDialogs.size(), 1);
    QVERIFY(f.dialogs.saveDialogs.first().startsWith(QStringLiteral("Gün Grafiğini Kaydet|")));
    QVERIFY(f.dialogs.saveDialogs.first().contains(QStringLiteral("gun-grafigi-2007-06-21.png")));
    QVERIFY(f.dialogs.saveDialogs.first().endsWith(QStringLiteral("|PNG resmi (*.png)")));
    QVERIFY(QDir(pictures.path()).isEmpty());

    // A name without its suffix gets ".png".
    f.dialogs.queueFileName(pictures.filePath(QStringLiteral("ankara")));
    QTest::mouseClick(f.chart->saveButton, Qt::LeftButton);
    const QImage picture(pictures.filePath(QStringLiteral("ankara.png")), "PNG");
    QVERIFY(!picture.isNull());
    // The view's size is in logical pixels. On a screen with a ratio of 2, an 800 by 500 view must
    // give a picture of 1600 by 1000.
    QCOMPARE(picture.size(), f.chart->chartView->size() * f.chart->devicePixelRatio());
    QVERIFY(f.dialogs.messages.isEmpty());

    // A FIFO in the file's place is refused unopened, in a box.
    const QString fifo = pictures.filePath(QStringLiteral("boru.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Holds the reading end, so that a save which did open the FIFO would find a partner and the
    // test would fail instead of hanging.
    FifoPartner partner(fifo, FifoPartner::Reader);
    QVERIFY(partner.ready());
    f.dialogs.queueFileName(fifo);
    QTest::mouseClick(f.chart->saveButton, Qt::LeftButton);
    QCOMPARE(f.dialogs.messages,
             QStringList{QStringLiteral("Grafik kaydedilemedi: %1: düzenli bir dosya değil "
                                        "(adlandırılmış boru (FIFO)).")
                             .arg(fifo)});
}

void TestDayChart::openedFromTheGraphWindowWholeOnTheScreen()
{
    ProgramFixture program;
    Tanaf& main = program.windows->main();
    // The coordinates are set before the graph window opens, as the chart takes its place from the
    // main window here.
    main.enlemedit->setText(QStringLiteral("39.93"));
    main.boylamedit->setText(QStringLiteral("32.86"));
    program.windows->showMain();
    main.grafikbtnClick(main.grafikbtn);
    QVERIFY(resimf->isVisible());
    QVERIFY(resimf->gungrafigi->isVisible());
    // In the lower-left corner.
    QVERIFY(resimf->gungrafigi->geometry().left() < 20);
    QVERIFY(resimf->gungrafigi->geometry().bottom() > resimf->height() - 20);
    QTest::mouseClick(resimf->gungrafigi, Qt::LeftButton);

    DayChart* chart = nullptr;
    // The chart is a top-level window of its own, so it is looked up by type among all of the
    // application's windows.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<DayChart*>(window))
            chart = found;
    }
    QVERIFY(chart != nullptr);
    QVERIFY(chart->isVisible());
    QVERIFY(!chart->isModal());
    QCOMPARE(chart->day(), program.clock.today());
    QCOMPARE(chart->statusLine->text(), QStringLiteral("Günlük tutulmuyor (--journal ile açılır)"));
    // The program's fixture has no journal: the main window's place.
    QCOMPARE(chart->placeSource(), DayChart::PlaceSource::MainWindow);
    // frameGeometry includes the title bar and borders, so the whole window must fit into the
    // usable area, not just its contents.
    const QRect area = availableAreaOf(chart);
    QVERIFY2(area.contains(chart->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(chart->frameGeometry().x())
                            .arg(chart->frameGeometry().y())
                            .arg(chart->frameGeometry().width())
                            .arg(chart->frameGeometry().height())));
    // A second click leaves the day the operator chose.
    chart->showDay(program.clock.today().addDays(-3));
    QTest::mouseClick(resimf->gungrafigi, Qt::LeftButton);
    QCOMPARE(chart->day(), program.clock.today().addDays(-3));

    // A press activates the graph window, which hands the activation to the
    // main window before the button is let go: the click still opens the chart.
    chart->hide();
    QApplication::setActiveWindow(resimf);
    QTest::mousePress(resimf->gungrafigi, Qt::LeftButton);
    // Lets the events caused by the press and the activation be delivered before the main window
    // takes over and the button is released.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(&main);
    QCOMPARE(QApplication::activeWindow(), &main);
    QTest::mouseRelease(resimf->gungrafigi, Qt::LeftButton);
    // The chart was hidden before the press, so being visible now can only come from this click.
    QVERIFY(chart->isVisible());
}

// Supplies a main function with a QApplication, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestDayChart)
#include "tst_daychart.moc"
