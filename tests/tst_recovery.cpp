// An unattended program whose tracker's thread stalls during automatic run:
// the drive guard holds the lines off, and once the thread runs again the
// program resets to the home end and tracks again, at most three times in a
// day, counted across its restarts; without the motor watch it never does.

#include "app/Unit1.h"
#include "app/recoverybudget.h"
#include "app/stallrecovery.h"
#include "journal/journalreader.h"
#include "port/simulatedtracker.h"
#include "support/programchild.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

using namespace std::chrono_literals;

namespace {

constexpr const char* kChild = kChildArgument;
constexpr int kGenerousMs = 60000;
constexpr auto kStall = 2s;

// ---- The child: the program, its engine's thread stalled at the parent's word. ----

// Every "s" on standard input stalls the engine's thread for 2 s; the end of
// the input ends the program.
int childMain(int argc, char* argv[])
{
    return runChildProgram(argc, argv, 1, [](Tanaf& w, SimulatedTracker& /*simulator*/) {
        auto* words = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &w);
        QObject::connect(words, &QSocketNotifier::activated, &w, [words, &w] {
            char bytes[16];
            const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (count < 0)
                return;
            if (count == 0) {
                words->setEnabled(false);
                QCoreApplication::exit(0);
                return;
            }
            for (ssize_t i = 0; i < count; ++i) {
                if (bytes[i] == 's')
                    w.toEngine([] { std::this_thread::sleep_for(kStall); });
            }
        });
    });
}

// ---- The parent. ----

// The program, unattended, tracking from the start on the simulated tracker,
// its panel far from home so that the start's reset drives a while.
class Run
{
public:
    Run(const QString& folder, bool motorWatch) : folder_(folder)
    {
        QFile places(QDir(folder).filePath(QStringLiteral("yerler.dat")));
        if (!places.exists() && places.open(QIODevice::WriteOnly))
            places.close();
        QStringList arguments{QString::fromLatin1(kChild),
                              QStringLiteral("-platform"),
                              QStringLiteral("offscreen"),
                              QStringLiteral("--sim-log"),
                              logPath(),
                              QStringLiteral("--sim-clock"),
                              QStringLiteral("2007-06-21T12:00:00"),
                              QStringLiteral("--sim-start-angle"),
                              QStringLiteral("150"),
                              QStringLiteral("--sim-speed"),
                              QStringLiteral("6"),
                              QStringLiteral("--journal"),
                              journalFolder(),
                              QStringLiteral("--lat"),
                              QStringLiteral("37"),
                              QStringLiteral("--lon"),
                              QStringLiteral("35.3"),
                              QStringLiteral("--zone"),
                              QStringLiteral("+03"),
                              QStringLiteral("--dst"),
                              QStringLiteral("0"),
                              QStringLiteral("--unattended"),
                              QStringLiteral("--automatic")};
        if (motorWatch)
            arguments << QStringLiteral("--motor-watch") << QStringLiteral("5");
        program_.setWorkingDirectory(folder);
        program_.start(QCoreApplication::applicationFilePath(), arguments);
    }
    ~Run()
    {
        program_.kill();
        program_.waitForFinished();
    }

    bool started()
    {
        if (!program_.waitForStarted())
            return false;
        QElapsedTimer elapsed;
        elapsed.start();
        while (!program_.canReadLine() && elapsed.elapsed() < kGenerousMs &&
               program_.state() == QProcess::Running)
            program_.waitForReadyRead(100);
        const QByteArray said = program_.readLine();
        if (!said.startsWith("t0="))
            return false;
        t0_ = std::chrono::nanoseconds(said.mid(3).trimmed().toLongLong());
        return true;
    }
    // Whether a drive line is on now, as the simulated tracker's log says.
    bool driving() const
    {
        const std::vector<StateLogLine> log = readStateLog(logPath(), t0_);
        return !log.empty() && log.back().driving;
    }
    void stall()
    {
        program_.write("s");
        program_.waitForBytesWritten(kGenerousMs);
    }
    QList<JournalRow> rows() const
    {
        return readJournalDay(QDir(journalFolder()).filePath(QStringLiteral("2007-06-21.csv")))
            .rows;
    }
    // The rows after the last one whose text is `text`; none when there is no such row.
    std::optional<QList<JournalRow>> rowsAfter(const QString& text) const
    {
        const QList<JournalRow> all = rows();
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            if (all.at(i).text == text)
                return all.mid(i + 1);
        }
        return std::nullopt;
    }
    int end()
    {
        program_.closeWriteChannel();
        if (!program_.waitForFinished(kGenerousMs))
            return -1;
        return program_.exitCode();
    }
    QByteArray errors() { return program_.readAllStandardError(); }

private:
    QString logPath() const { return QDir(folder_).filePath(QStringLiteral("state.log")); }
    QString journalFolder() const { return QDir(folder_).filePath(QStringLiteral("journal")); }

    QString folder_;
    QProcess program_;
    std::chrono::nanoseconds t0_{0};
};

bool holds(const QList<JournalRow>& rows, JournalEvent event)
{
    return std::any_of(rows.begin(), rows.end(),
                       [event](const JournalRow& row) { return row.event == event; });
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private slots:
    void threeStallsAreRecoveredTheFourthAfterARestartIsNot();
    void withoutTheMotorWatchNothingRecovers();
};

void TestRecovery::threeStallsAreRecoveredTheFourthAfterARestartIsNot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        Run run(dir.path(), true);
        QVERIFY(run.started());
        for (int recovery = 1; recovery <= kRecoveriesPerWindow; ++recovery) {
            // A stall while the reset drives: the guard holds the lines off.
            QTRY_VERIFY_WITH_TIMEOUT(run.driving(), kGenerousMs);
            run.stall();
            // Once the thread runs again: a reset home, then automatic run.
            QTRY_VERIFY_WITH_TIMEOUT(run.rowsAfter(recoveryText(recovery)).has_value(),
                                     kGenerousMs);
            QTRY_VERIFY_WITH_TIMEOUT(
                holds(*run.rowsAfter(recoveryText(recovery)), JournalEvent::ResetStart),
                kGenerousMs);
        }
        // Home at last, and tracking: the move toward the noon target.
        QTRY_VERIFY_WITH_TIMEOUT(
            holds(*run.rowsAfter(recoveryText(kRecoveriesPerWindow)), JournalEvent::MoveStart),
            kGenerousMs);
        const QList<JournalRow> after = *run.rowsAfter(recoveryText(kRecoveriesPerWindow));
        QVERIFY(holds(after, JournalEvent::ResetEnd));
        QCOMPARE(run.end(), 0);
    }
    {
        // A new start with the same state folder: the day's three are spent.
        Run run(dir.path(), true);
        QVERIFY(run.started());
        QTRY_VERIFY_WITH_TIMEOUT(run.driving(), kGenerousMs);
        run.stall();
        QTRY_VERIFY_WITH_TIMEOUT(run.rowsAfter(recoveriesSpentText()).has_value(), kGenerousMs);
        std::this_thread::sleep_for(3s);
        QVERIFY(!holds(*run.rowsAfter(recoveriesSpentText()), JournalEvent::ResetStart));
        QVERIFY(!run.driving());
        QCOMPARE(run.end(), 0);
    }
}

void TestRecovery::withoutTheMotorWatchNothingRecovers()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Run run(dir.path(), false);
    QVERIFY(run.started());
    QTRY_VERIFY_WITH_TIMEOUT(run.driving(), kGenerousMs);
    run.stall();
    QTRY_VERIFY_WITH_TIMEOUT(run.rowsAfter(noRecoveryWithoutMotorWatchText()).has_value(),
                             kGenerousMs);
    std::this_thread::sleep_for(3s);
    QVERIFY(!holds(*run.rowsAfter(noRecoveryWithoutMotorWatchText()), JournalEvent::ResetStart));
    QVERIFY(!run.driving());
    QCOMPARE(run.end(), 0);
}

int main(int argc, char* argv[])
{
    return childOrTests<TestRecovery>(argc, argv, childMain);
}

#include "tst_recovery.moc"
