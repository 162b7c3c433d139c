// A whole-process freeze during a run, end to end: the real program on the
// simulated tracker in a manual run, its every thread stopped by SIGSTOP for a
// second, then SIGCONT. After the thaw the drive guard's thread and the
// windows' thread may run in either order, and whichever runs first, the
// freeze is a stall: the motor stops, nothing resumes, and the operator is
// told in status panel 1, on standard error and in the journal. Each freeze
// is a fresh child, so that each finds its drive line on and every order has
// its chance.
//
// The freeze's reed changes are lost (the program polls the reed line, and a
// stopped program polls nothing), so the motor angle is off by about the
// freeze's travel: measured and printed, not bounded.

#include "app/Unit1.h"
#include "journal/journalreader.h"
#include "port/simulatedtracker.h"
#include "support/programchild.h"
#include "toolkit/statuspanels.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr const char* kChild = kChildArgument;
constexpr int kFreezes = 20;
constexpr nanoseconds kFreeze = 1s;
// Monitor ticks the child lets run after a question before it answers: the
// first tick after a thaw or the one after it has taken note of a stall.
constexpr int kTicksBeforeAnswer = 50;
// Generous: a child under a sanitizer on a loaded machine.
constexpr int kGenerousMs = 30000;
const QDate kDay(2007, 6, 21); // the program clock's day, and so the journal file's

double seconds(nanoseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// ---- The child: the program, a manual run, and answers about it. ----

// For every line on standard input, once the monitor has ticked a while
// after it: one line of JSON with status panel 1, the motor angle, the
// panel's true angle, and whether a run is under way and a drive line on.
// The end of the input ends the program.
void answerQuestions(Tanaf& w, SimulatedTracker& simulator)
{
    auto* questions = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &w);
    auto waiting = std::make_shared<std::vector<int>>(); // ticks still to run, per question
    QObject::connect(questions, &QSocketNotifier::activated, &w, [=, &w] {
        char bytes[64];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        // A read the freeze's stop and continue interrupted is no end.
        if (count < 0)
            return;
        if (count == 0) {
            // The parent has closed it: the end, from the windows' thread,
            // as after the close confirmation (which quit() would ask).
            questions->setEnabled(false);
            QCoreApplication::exit(0);
            return;
        }
        // The questions wait on the engine's thread, which counts its ticks.
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n')
                w.toEngine([waiting] { waiting->push_back(kTicksBeforeAnswer); });
        }
    });
    // The engine's state is read on its thread, after its own handler; the
    // panel's text on the windows' thread, which tells the parent. Connected
    // from the engine's thread, through its mailbox, so that the slot's
    // captures are handed over where ThreadSanitizer sees it.
    w.toEngine([=, &w, &simulator] {
        QObject::connect(
            &w.engine(), &TrackerEngine::handled, &w.engine(),
            [=, &w, &simulator](TrackerEngine::Handler handler) {
                if (handler != TrackerEngine::Handler::Monitor || waiting->empty())
                    return;
                if (--waiting->front() > 0)
                    return;
                waiting->erase(waiting->begin());
                QJsonObject answer{
                    {QStringLiteral("motor"), double(w.engine().motoraci)},
                    {QStringLiteral("panel"), simulator.trueAngle()},
                    {QStringLiteral("running"), w.engine().runUnderWay()},
                    {QStringLiteral("driving"),
                     simulator.forwardDrive() || simulator.backwardDrive()},
                };
                w.toWindows([&w, answer]() mutable {
                    answer.insert(QStringLiteral("panel1"), w.Durum->panelText(1));
                    tellParent(QJsonDocument(answer).toJson(QJsonDocument::Compact));
                });
            },
            Qt::DirectConnection);
    });
}

// The program with a manual run from home toward 150°, a minute's travel.
int childMain(int argc, char* argv[])
{
    return runChildProgram(argc, argv, 1, [](Tanaf& w, SimulatedTracker& simulator) {
        answerQuestions(w, simulator);
        w.saataciedit->setText(QStringLiteral("150"));
        w.manuelcalistirClick(w.manuelcalistir);
    });
}

// ---- The parent. ----

// What the child answered.
struct Answer
{
    QString panel1;
    double motor = 0;
    double panel = 0;
    bool running = false;
    bool driving = false;
};

std::optional<QByteArray> lineWithin(QProcess& program, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!program.canReadLine()) {
        if (elapsed.elapsed() > limitMs || program.state() != QProcess::Running)
            return std::nullopt;
        program.waitForReadyRead(100);
    }
    return program.readLine().trimmed();
}

std::optional<Answer> ask(QProcess& program)
{
    program.write("?\n");
    program.waitForBytesWritten(kGenerousMs);
    const std::optional<QByteArray> line = lineWithin(program, kGenerousMs);
    if (!line)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*line).object();
    if (o.isEmpty())
        return std::nullopt;
    return Answer{
        o.value(QStringLiteral("panel1")).toString(), o.value(QStringLiteral("motor")).toDouble(),
        o.value(QStringLiteral("panel")).toDouble(), o.value(QStringLiteral("running")).toBool(),
        o.value(QStringLiteral("driving")).toBool()};
}

} // namespace

class TestFreeze : public QObject
{
    Q_OBJECT

private slots:
    void aFreezeIsAlwaysTold_data();
    void aFreezeIsAlwaysTold();
    void cleanupTestCase();

private:
    int told_ = 0;
    int measured_ = 0;
    double largestError_ = 0;
};

void TestFreeze::aFreezeIsAlwaysTold_data()
{
    QTest::addColumn<int>("freeze");
    for (int i = 1; i <= kFreezes; ++i)
        QTest::addRow("freeze %d", i) << i;
}

void TestFreeze::aFreezeIsAlwaysTold()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("state.log"));
    const QString journal = dir.filePath(QStringLiteral("journal"));
    const QStringList arguments{QString::fromLatin1(kChild),
                                QStringLiteral("-platform"),
                                QStringLiteral("offscreen"),
                                QStringLiteral("--sim-log"),
                                logPath,
                                QStringLiteral("--sim-clock"),
                                QStringLiteral("2007-06-21T14:30:00"),
                                QStringLiteral("--journal"),
                                journal};
    QFile places(dir.filePath(QStringLiteral("yerler.dat")));
    QVERIFY(places.open(QIODevice::WriteOnly));
    places.close();

    QProcess program;
    program.setWorkingDirectory(dir.path());
    program.start(QCoreApplication::applicationFilePath(), arguments);
    QByteArray errors;
    const auto end = qScopeGuard([&program, &errors] {
        signalChild(program, SIGCONT);
        program.kill();
        program.waitForFinished();
        // What the child said on standard error, a sanitizer's report included.
        errors += program.readAllStandardError();
        std::fputs(errors.constData(), stderr);
    });
    QVERIFY(program.waitForStarted());
    const std::optional<QByteArray> said = lineWithin(program, kGenerousMs);
    QVERIFY(said && said->startsWith("t0="));
    const nanoseconds t0(said->mid(3).toLongLong());

    QTRY_VERIFY_WITH_TIMEOUT(drivingPast(logPath, t0, 25.0), kGenerousMs);
    std::this_thread::sleep_for(200ms);

    // Every thread at once: the windows', the monitor's ticks, the drive guard's.
    const auto [frozen, thawed] = freezeWhole(program, kFreeze);
    const std::optional<Answer> after = ask(program);
    QVERIFY2(after, "no answer after the thaw");
    // Had the run gone on, the panel would have turned on meanwhile.
    std::this_thread::sleep_for(500ms);
    const std::optional<Answer> later = ask(program);
    QVERIFY2(later, "no second answer");
    const std::vector<StateLogLine> log = readStateLog(logPath, t0);
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(kGenerousMs));
    errors = program.readAllStandardError();

    const double error = after->motor - after->panel;
    ++measured_;
    largestError_ = std::max(largestError_, std::abs(error));
    const QByteArray figures =
        QStringLiteral("motor angle %1°, panel %2°: off by %3°; status panel 1: \"%4\"")
            .arg(after->motor, 0, 'f', 3)
            .arg(after->panel, 0, 'f', 3)
            .arg(error, 0, 'f', 3)
            .arg(after->panel1)
            .toUtf8();
    qInfo("%s", figures.constData());

    // Told, in status panel 1.
    static const QRegularExpression form(
        QStringLiteral("^Program (\\S+) sn yanıtsız: motor durdu; açı Reset'e dek yanlış "
                       "olabilir\\.$"));
    const QRegularExpressionMatch m = form.match(after->panel1);
    QVERIFY2(m.hasMatch(), figures.constData());
    // On standard error.
    QVERIFY2(errors.contains("the drive guard switched the drive lines off"), errors.constData());
    // And in the journal, once.
    const JournalDay day = readJournalDay(journalDayPath(journal, kDay));
    QStringList guardRows;
    for (const JournalRow& row : day.rows) {
        if (row.event == JournalEvent::DriveGuard)
            guardRows << row.text;
    }
    QCOMPARE(guardRows, QStringList{after->panel1});
    ++told_;
    // The panel names how long the program did not answer: the freeze, and a
    // tick or so (shown to a tenth of a second).
    bool converts = false;
    const double silence = QLocale().toDouble(m.captured(1), &converts);
    const double frozenFor = seconds(thawed - frozen);
    QVERIFY2(
        converts && silence >= frozenFor - 0.05 && silence <= frozenFor + 1.0,
        qPrintable(QStringLiteral("%1 for a freeze of %2 s").arg(after->panel1).arg(frozenFor)));

    // Stopped: the lines went off after the freeze began and stayed off, and
    // the panel stands where it stopped; the message stays.
    QVERIFY(!after->running);
    QVERIFY(!after->driving);
    std::optional<StateLogLine> off;
    for (const StateLogLine& line : log) {
        if (!off && line.at > frozen && !line.driving)
            off = line;
        else if (off)
            QVERIFY2(!line.driving && line.angle == off->angle,
                     qPrintable(QStringLiteral("moved on after the off write, to %1° at t=%2 s")
                                    .arg(line.angle)
                                    .arg(seconds(line.at - t0))));
    }
    QVERIFY2(off, "the lines never went off after the freeze began");
    QVERIFY(!later->running);
    QVERIFY(!later->driving);
    QCOMPARE(later->panel, after->panel);
    QCOMPARE(later->motor, after->motor);
    QCOMPARE(later->panel1, after->panel1);
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

void TestFreeze::cleanupTestCase()
{
    qInfo("told after %d of %d freezes; the largest motor-angle error over %d: %.3f°", told_,
          kFreezes, measured_, largestError_);
}

int main(int argc, char* argv[])
{
    return childOrTests<TestFreeze>(argc, argv, childMain);
}

#include "tst_freeze.moc"
