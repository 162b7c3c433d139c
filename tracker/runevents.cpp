/*
 * Compares two snapshots of the engine and turns the differences into journal events.
 * runSnapshotOf reads the timers, run states and last noted lines into plain values, and
 * runEventsBetween then works on those values alone, with the handler that ran in between helping
 * to pick the reason for an end. Nothing is remembered here, so the caller keeps the earlier
 * snapshot and passes the pair in order.
 */
#include "tracker/runevents.h"

#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"

namespace {

bool driving(ManualRunState state)
{
    // TakenOverByReset is not driving, so a reset that takes over a manual run is journalled as
    // the end of its drive.
    return state == ManualRunState::Forward || state == ManualRunState::Backward;
}

// The text of every run's end when a failing port stopped them all.
QString portFailureEndText()
{
    return QStringLiteral("Port hatası");
}

bool portFailed(const RunSnapshot& before, const RunSnapshot& after)
{
    // Only the change counts. Once a failure stands in both snapshots, a later end gets its
    // ordinary reason.
    return after.portFailureHeld && !before.portFailureHeld;
}

bool stoppedByTheEngine(TrackerEngine::Handler handler)
{
    return handler == TrackerEngine::Handler::Monitor || handler == TrackerEngine::Handler::Other;
}

// Why a manual run's drive ended.
QString manualEndText(const RunSnapshot& before, const RunSnapshot& after,
                      TrackerEngine::Handler handler)
{
    // The first match wins, so the order decides the text. A failing port comes first because it
    // stops every run, whatever the lines or the handler suggest. A click that stops a forward
    // drive while s5 reads '1' is put down to the button, not to the switch.
    if (portFailed(before, after))
        return portFailureEndText();
    if (after.manual == ManualRunState::TakenOverByReset)
        return QStringLiteral("Reset sürüşü devraldı");
    if (handler == TrackerEngine::Handler::ManualRunClick)
        return QStringLiteral("Durdur düğmesiyle durduruldu");
    if (!after.targetConverts)
        return QStringLiteral("Hedef açı geçersiz");
    // Only the switch the drive was heading for explains its end: a backward drive may set out
    // with s5 still closed, and that did not stop it.
    if (before.manual == ManualRunState::Forward && after.lines.s5 == '1')
        return QStringLiteral("İleri uç anahtarı kapandı");
    if (before.manual == ManualRunState::Backward && after.lines.s4 == '1')
        return QStringLiteral("Ev uç anahtarı kapandı");
    if (stoppedByTheEngine(handler))
        return QStringLiteral("Tüm çalışmalar durduruldu");
    // Reached by elimination, so a new way for a manual drive to end needs its own test above, or
    // it is journalled as a target reached.
    return QStringLiteral("Hedefe ulaşıldı");
}

QString automaticStopText(const RunSnapshot& before, const RunSnapshot& after,
                          TrackerEngine::Handler handler)
{
    if (portFailed(before, after))
        return portFailureEndText();
    if (handler == TrackerEngine::Handler::AutomaticClick)
        return QStringLiteral("Durdur düğmesiyle durduruldu");
    return QStringLiteral("Tüm çalışmalar durduruldu");
}

} // namespace

bool RunSnapshot::operator==(const RunSnapshot& other) const
{
    // s3 is compared too, so a reed edge alone makes two snapshots unequal, though
    // runEventsBetween draws no event from it.
    const auto linesEqual = [](const LineSnapshot& a, const LineSnapshot& b) {
        return a.d0 == b.d0 && a.d1 == b.d1 && a.s3 == b.s3 && a.s4 == b.s4 && a.s5 == b.s5;
    };
    return manual == other.manual && automatic == other.automatic && resetting == other.resetting &&
           nightReturn == other.nightReturn && forwardMove == other.forwardMove &&
           jogging == other.jogging && linesEqual(lines, other.lines) &&
           targetConverts == other.targetConverts && portFailureHeld == other.portFailureHeld;
}

// Manual run as it stands, from the click on: the drive's first tick shows it
// under way, and may stop it at once (an end switch already closed).
ManualRunState manualRunOf(const TrackerEngine& engine, AutomaticRunState automatic)
{
    const ManualRunState state = engine.manualRunState();
    if (state != ManualRunState::Idle)
        return state;
    if (engine.geritmr->isEnabled())
        return ManualRunState::Backward;
    // Automatic run's moves use the same forward timer, so it speaks for a manual run only while
    // automatic run is idle; otherwise runSnapshotOf may record it as forwardMove.
    if (engine.ileritmr->isEnabled() && automatic == AutomaticRunState::Idle)
        return ManualRunState::Forward;
    return state;
}

RunSnapshot runSnapshotOf(const TrackerEngine& engine, bool targetConverts)
{
    RunSnapshot snapshot;
    // Read before the manual state, because manualRunOf needs it to tell whose drive the forward
    // timer is.
    snapshot.automatic = engine.automaticRunState();
    snapshot.manual = manualRunOf(engine, snapshot.automatic);
    snapshot.resetting = engine.resettmr->isEnabled();
    // Tied to the reset timer, so a night return flag with no reset running reads as false.
    snapshot.nightReturn = snapshot.resetting && engine.nightReturnReset;
    snapshot.forwardMove = snapshot.automatic != AutomaticRunState::Idle &&
                           engine.manualRunState() == ManualRunState::Idle &&
                           engine.ileritmr->isEnabled();
    snapshot.jogging = engine.jog().running();
    snapshot.portFailureHeld = engine.portFailureHeld();
    snapshot.lines = engine.lastLines();
    snapshot.bothDrivesOn = engine.bothDrivesFound();
    snapshot.targetConverts = targetConverts;
    return snapshot;
}

std::vector<RunEvent> runEventsBetween(const RunSnapshot& before, const RunSnapshot& after,
                                       TrackerEngine::Handler handler)
{
    std::vector<RunEvent> events;
    const auto add = [&events](JournalEvent event, QString text = {}) {
        events.push_back({event, std::move(text)});
    };

    // What ended first.
    if (driving(before.manual) && !driving(after.manual))
        add(JournalEvent::ManualEnd, manualEndText(before, after, handler));
    // The text stays empty when no port failure, unusable target or closed forward switch accounts
    // for the end.
    if (before.forwardMove && !after.forwardMove)
        add(JournalEvent::MoveEnd, portFailed(before, after) ? portFailureEndText()
                                   : !after.targetConverts ? QStringLiteral("Hedef açı geçersiz")
                                   : after.lines.s5 == '1'
                                       ? QStringLiteral("İleri uç anahtarı kapandı")
                                       : QString());
    // The reset ends by itself only on a tick that reads s4 as '1', so an open home switch here
    // means something else stopped it.
    if (before.resetting && !after.resetting)
        add(JournalEvent::ResetEnd, portFailed(before, after) ? portFailureEndText()
                                    : after.lines.s4 == '1' ? QStringLiteral("Ev konumuna ulaşıldı")
                                                            : QStringLiteral("Durduruldu"));
    if (before.jogging && !after.jogging)
        add(JournalEvent::JogEnd, portFailed(before, after) ? portFailureEndText() : QString());
    if (before.automatic != after.automatic) {
        switch (after.automatic) {
        case AutomaticRunState::Idle:
            add(JournalEvent::AutomaticStop, automaticStopText(before, after, handler));
            break;
        case AutomaticRunState::Halted:
            // Both snapshots are asked because the reset tick that finds the home switch closed
            // clears the night return flag as it finishes. A halt first seen after that tick has
            // nightReturn true before and false after, and would otherwise be journalled as a
            // plain reset.
            add(JournalEvent::AutomaticHalted, before.nightReturn || after.nightReturn
                                                   ? QStringLiteral("Gece dönüşü")
                                                   : QStringLiteral("Reset"));
            break;
        case AutomaticRunState::WaitingForMorning:
            // Leaving Idle is a start even when the run goes straight to waiting; from Running,
            // the same new state is journalled as WaitingForMorning.
            add(before.automatic == AutomaticRunState::Idle ? JournalEvent::AutomaticStart
                                                            : JournalEvent::WaitingForMorning);
            break;
        case AutomaticRunState::Running:
            add(before.automatic == AutomaticRunState::Idle ? JournalEvent::AutomaticStart
                                                            : JournalEvent::AutomaticResumed);
            break;
        }
    }

    // Then what began.
    if (!before.resetting && after.resetting)
        add(after.nightReturn ? JournalEvent::NightReturn : JournalEvent::ResetStart);
    if (!driving(before.manual) && driving(after.manual))
        add(JournalEvent::ManualStart, after.manual == ManualRunState::Forward
                                           ? QStringLiteral("İleri")
                                           : QStringLiteral("Geri"));
    if (!before.forwardMove && after.forwardMove)
        add(JournalEvent::MoveStart);
    if (!before.jogging && after.jogging)
        add(JournalEvent::JogStart);
    // Journalled on the closing edge, whether or not a drive ended with it. A forward manual drive
    // stopped by the switch on its own tick, s5 going from '0' to '1', gives ManualEnd first and
    // then this event.
    if (before.lines.s5 != '1' && after.lines.s5 == '1')
        add(JournalEvent::ForwardEndSwitch);
    return events;
}
