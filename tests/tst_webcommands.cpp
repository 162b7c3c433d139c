// The web's commands, run on the engine's thread as the main window's buttons
// run there, answered in the windows' words, and waited for on another
// thread no longer than the answer's limit. The engine runs on a thread of
// its own on the simulated tracker in real time.

#include "support/webrig.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"
#include "tracker/runcaptions.h"
#include "web/webcommands.h"

#include <QTest>

#include <chrono>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

using Outcome = WebCommandAnswer::Outcome;

// What the tracker is doing when the command comes.
enum class Before
{
    // A place is set but nothing is started; NoPlace below is the same without the place, which is
    // what makes an automatic start refused.
    Idle,
    NoPlace,
    Jogging,
    AutomaticRun,
    ManualRun,
};

// The lines the host's note is given, on the engine's thread.
struct Notes
{
    // The returned function holds a pointer to this object, so the Notes must stay alive until the
    // last line has come, even when the waiter that was given the function is already gone.
    CommandWaiter::Note note()
    {
        return [this](const QString& line) {
            const std::lock_guard lock(mutex);
            lines.append(line);
        };
    }
    // Hands out a copy made under the lock, so the test's thread can look through it while the
    // engine's thread appends the next line.
    QStringList taken()
    {
        const std::lock_guard lock(mutex);
        return lines;
    }
    // Guards lines, which the engine's thread writes and the test's thread reads.
    std::mutex mutex;
    QStringList lines;
};

// Puts the tracker into the asked state through the engine's own click handlers, called on the
// engine's thread.
void bring(WebRig& web, Before before)
{
    TrackerEngine& engine = *web.rig.engine;
    web.onEngine([&] {
        // The place comes before the switch because an automatic start is refused without one.
        if (before != Before::NoPlace)
            web.rig.inputs->setPlace(QStringLiteral("ANKARA"), sunPlaceAt(39.93L, 32.86L, 120, 60));
        switch (before) {
        case Before::Idle:
        case Before::NoPlace:
            break;
        case Before::Jogging:
            engine.jog().ileribtnClick();
            break;
        case Before::AutomaticRun:
            engine.otomatikcalistirClick();
            break;
        case Before::ManualRun:
            // The target has to be in the inputs before the click that starts the run towards it.
            web.rig.inputs->setTargetText(QStringLiteral("150"));
            engine.manuelcalistirClick();
            break;
        }
    });
    // These two states must really drive forward before the command comes, so that a stop has a
    // line to switch off and a reset has a moving run to take over. Automatic run is not waited
    // for here: its rows rest on its state, not on a drive line.
    if (before == Before::ManualRun || before == Before::Jogging)
        QVERIFY(web.rig.showUntil([&] { return web.rig.tracker.forwardDrive(); }, 5s));
}

struct After
{
    AutomaticRunState automatic = AutomaticRunState::Idle;
    ManualRunState manual = ManualRunState::Idle;
    bool resetting = false;
    bool jogging = false;
};

// Reads all four values in one call on the engine's thread, so they belong to the same moment. The
// call fills a local by reference, so it relies on onEngine returning after the function has run.
After statesOf(WebRig& web)
{
    After after;
    web.onEngine([&] {
        const TrackerEngine& engine = *web.rig.engine;
        after.automatic = engine.automaticRunState();
        after.manual = engine.manualRunState();
        // A reset has no state of its own here: its timer being enabled stands for a reset under
        // way.
        after.resetting = engine.resettmr->isEnabled();
        after.jogging = engine.jog().running();
    });
    return after;
}

// Who asked, as plain text: it must come back unchanged in the answer and open the note's line.
const QString kOrigin = QStringLiteral("web 192.168.1.20");

} // namespace

// QtTest's data tables store these types in QVariant, which needs them declared as metatypes, and
// the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Before)
Q_DECLARE_METATYPE(WebCommand)
Q_DECLARE_METATYPE(WebCommandAnswer::Outcome)
Q_DECLARE_METATYPE(AutomaticRunState)

class TestWebCommands : public QObject
{
    Q_OBJECT

private slots:
    void theCommandsAreNamed();
    void eachCommandAnswersInTheWindowsWords_data();
    void eachCommandAnswersInTheWindowsWords();
    void noAnswerWithinTheLimitWhileTheEnginesThreadStalls_data();
    void noAnswerWithinTheLimitWhileTheEnginesThreadStalls();
};

void TestWebCommands::theCommandsAreNamed()
{
    for (const WebCommand command : {WebCommand::StopAll, WebCommand::AutomaticStart,
                                     WebCommand::AutomaticStop, WebCommand::Reset})
        QCOMPARE(webCommandOf(webCommandName(command)), std::optional<WebCommand>(command));
    QCOMPARE(webCommandName(WebCommand::AutomaticStart), QStringLiteral("automatic-start"));
    QCOMPARE(webCommandName(WebCommand::StopAll), QStringLiteral("stop-all"));
    // The names are matched exactly: a capital letter, a part of a name, a trailing blank or an
    // underscore for the hyphen must each give no command.
    for (const char* unknown : {"", "Reset", "stop", "stop-all ", "automatic_start"})
        QVERIFY2(!webCommandOf(QString::fromLatin1(unknown)), unknown);
}

void TestWebCommands::eachCommandAnswersInTheWindowsWords_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<WebCommand>("command");
    QTest::addColumn<Outcome>("outcome");
    // Empty where the windows have no words of their own for it.
    QTest::addColumn<QString>("text");
    // This column and the two after it hold the state expected after the answer, not the one the
    // command met.
    QTest::addColumn<AutomaticRunState>("automatic");
    QTest::addColumn<bool>("resetting");
    QTest::addColumn<bool>("jogging");

    // The expected words come from the functions that make them, so a change of wording there does
    // not break these rows.
    const QString running = automaticRunStateText(AutomaticRunState::Running);
    const QString jog = jogRunningRefusalText();
    const auto on = AutomaticRunState::Running;
    const auto off = AutomaticRunState::Idle;
    QTest::newRow("automatic-start") << Before::Idle << WebCommand::AutomaticStart << Outcome::Done
                                     << running << on << false << false;
    // The window's button would stop it: the web's start leaves it on.
    QTest::newRow("automatic-start, on already")
        << Before::AutomaticRun << WebCommand::AutomaticStart << Outcome::AlreadySo << running << on
        << false << false;
    // A refusal must leave the jog running, hence the true in the last column.
    QTest::newRow("automatic-start while jogging")
        << Before::Jogging << WebCommand::AutomaticStart << Outcome::Refused << jog << off << false
        << true;
    QTest::newRow("automatic-start without a place")
        << Before::NoPlace << WebCommand::AutomaticStart << Outcome::Refused << QString() << off
        << false << false;
    QTest::newRow("automatic-stop") << Before::AutomaticRun << WebCommand::AutomaticStop
                                    << Outcome::Done << QString() << off << false << false;
    QTest::newRow("automatic-stop, off already")
        << Before::Idle << WebCommand::AutomaticStop << Outcome::AlreadySo << QString() << off
        << false << false;
    // The window's reset button is locked while automatic run is on.
    QTest::newRow("reset while automatic run is on")
        << Before::AutomaticRun << WebCommand::Reset << Outcome::Refused << running << on << false
        << false;
    QTest::newRow("reset while jogging")
        << Before::Jogging << WebCommand::Reset << Outcome::Refused << jog << off << false << true;
    // Unlike automatic run and a jog, a manual run does not hold a reset off: the reset is done
    // and its timer is on afterwards.
    QTest::newRow("reset takes over a manual run")
        << Before::ManualRun << WebCommand::Reset << Outcome::Done << QString() << off << true
        << false;
    QTest::newRow("stop-all, manual run") << Before::ManualRun << WebCommand::StopAll
                                          << Outcome::Done << QString() << off << false << false;
    QTest::newRow("stop-all, jog") << Before::Jogging << WebCommand::StopAll << Outcome::Done
                                   << QString() << off << false << false;
    QTest::newRow("stop-all, automatic run") << Before::AutomaticRun << WebCommand::StopAll
                                             << Outcome::Done << QString() << off << false << false;
    QTest::newRow("stop-all, nothing runs")
        << Before::Idle << WebCommand::StopAll << Outcome::AlreadySo << QString() << off << false
        << false;
}

void TestWebCommands::eachCommandAnswersInTheWindowsWords()
{
    QFETCH(Before, before);
    QFETCH(WebCommand, command);
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QFETCH(AutomaticRunState, automatic);
    QFETCH(bool, resetting);
    QFETCH(bool, jogging);

    // A new rig for each row, so no run or reset carries over from the row before.
    WebRig web;
    bring(web, before);
    Notes notes;
    const CommandWaiter waiter(web.host, notes.note());
    const WebCommandAnswer answer = waiter.run(command, kOrigin);
    // A stop has switched the lines off by the time it answers.
    if (command == WebCommand::StopAll) {
        // Looked at once, without waiting: a stop that answered first and switched the lines off
        // later could fail here.
        QVERIFY(!web.rig.tracker.forwardDrive());
        QVERIFY(!web.rig.tracker.backwardDrive());
    }

    QCOMPARE(answer.outcome, outcome);
    QCOMPARE(answer.command, command);
    QCOMPARE(answer.origin, kOrigin);
    // Some words are due in every case; the exact ones are compared where the row gives them.
    QVERIFY(!answer.text.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(answer.text, text);
    // Comparing the whole list also proves that one command leaves exactly one line, made of
    // origin, command name and answer text.
    QCOMPARE(notes.taken(),
             QStringList{kOrigin + ": " + webCommandName(command) + ": " + answer.text});

    const After after = statesOf(web);
    QCOMPARE(after.automatic, automatic);
    QCOMPARE(after.resetting, resetting);
    QCOMPARE(after.jogging, jogging);
    if (command == WebCommand::StopAll)
        QCOMPARE(after.manual, ManualRunState::Idle);
    // The reset drives backward, but its line may come on a little after the answer, so this waits
    // up to 5 s.
    if (resetting)
        QVERIFY(web.rig.showUntil([&] { return web.rig.tracker.backwardDrive(); }, 5s));
}

void TestWebCommands::noAnswerWithinTheLimitWhileTheEnginesThreadStalls_data()
{
    QTest::addColumn<Before>("before");
    QTest::addColumn<WebCommand>("command");
    // True where a command that missed the limit must not run later, false where it still must.
    QTest::addColumn<bool>("dropped");
    // Nothing starts that the asker was told did not answer.
    QTest::newRow("automatic-start") << Before::Idle << WebCommand::AutomaticStart << true;
    QTest::newRow("reset") << Before::Idle << WebCommand::Reset << true;
    // A stop runs once the thread runs again.
    QTest::newRow("automatic-stop") << Before::AutomaticRun << WebCommand::AutomaticStop << false;
}

void TestWebCommands::noAnswerWithinTheLimitWhileTheEnginesThreadStalls()
{
    QFETCH(Before, before);
    QFETCH(WebCommand, command);
    QFETCH(bool, dropped);

    WebRig web;
    bring(web, before);
    Notes notes;
    // Posted, not waited for: the command queues up behind this sleep. The answer's limit has to
    // be shorter than the 2 s, or the command would be answered in time.
    web.rig.toEngine->post([] { std::this_thread::sleep_for(2s); });
    // Declared outside the block so that the answer outlives the waiter.
    WebCommandAnswer answer;
    {
        // Gone before its command's late line comes.
        const CommandWaiter waiter(web.host, notes.note());
        answer = waiter.run(command, kOrigin);
    }
    QCOMPARE(answer.outcome, Outcome::NoAnswer);
    QCOMPARE(answer.origin, kOrigin);
    QCOMPARE(answer.text, noAnswerText(CommandWaiter::kAnswerLimit, dropped));
    // The answer came before the stall ended: the line comes only after it.
    QVERIFY(notes.taken().isEmpty());

    // The late line is written once the engine's thread comes to the command after its sleep, with
    // the waiter already destroyed.
    QVERIFY(web.rig.showUntil([&] { return !notes.taken().isEmpty(); }, 10s));
    const QString line = notes.taken().front();
    QVERIFY2(line.startsWith(kOrigin + ": " + webCommandName(command) + ": "), qPrintable(line));
    // Holds both ways: a start or reset must end with the words for a dropped command, and the
    // late stop must not.
    QCOMPARE(line.endsWith(noAnswerText(CommandWaiter::kAnswerLimit, true)), dropped);
    // Whatever ran or was dropped, nothing moves now.
    const After after = statesOf(web);
    // For the start row, idle shows that the command was dropped; for the stop row, where
    // automatic run was on, it shows that the late stop did run.
    QCOMPARE(after.automatic, AutomaticRunState::Idle);
    QVERIFY(!after.resetting);
    QCOMPARE(notes.taken().size(), 1);
}

// The rig needs no window, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestWebCommands)
#include "tst_webcommands.moc"
