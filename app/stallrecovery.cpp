/*
 * Answers the engine's stall signal with either a restart from home or a reported refusal. The
 * motor watch is checked first, then the budget; both outcomes go through report(), and an allowed
 * one then hands the restart to the engine through the host.
 */
#include "app/stallrecovery.h"

#include "toolkit/statusreports.h"
#include "tracker/enginehost.h"
#include "tracker/trackerengine.h"

StallRecovery::StallRecovery(EngineHost& host, RecoveryBudget budget, bool motorWatch, Tell tell,
                             QObject* parent)
    : QObject(parent), host_(host), budget_(std::move(budget)), motorWatch_(motorWatch),
      tell_(std::move(tell))
{
    connect(&host_.engine(), &TrackerEngine::automaticRunStalled, this, &StallRecovery::stalled);
}

void StallRecovery::stalled()
{
    // Checked ahead of the budget, so a refusal here uses up no recovery.
    if (!motorWatch_) {
        report(noRecoveryWithoutMotorWatchText());
        return;
    }
    // An allowed answer has already been written to disk, so ask once per stall. With two recent
    // stamps this one reports 3/3, and the next within the window is refused.
    const RecoveryDecision decision = budget_.tryRecovery();
    if (!decision.allowed) {
        report(decision.refusal);
        return;
    }
    report(recoveryText(decision.recoveries));
    host_.toEngine([&engine = host_.engine()] { engine.startAutomaticRunFromHome(); });
}

void StallRecovery::report(const QString& text)
{
    // Calling an empty std::function would throw.
    if (tell_)
        tell_(text);
    // A word of its own each time, so that the journal has every one.
    host_.statusReports().clear(&cause_);
    host_.statusReports().raise(&cause_, text);
}

QString recoveryText(int recoveries)
{
    return QStringLiteral("Durma sonrası kurtarma %1/%2: Reset, ardından otomatik çalışma")
        .arg(recoveries)
        .arg(kRecoveriesPerWindow);
}

QString noRecoveryWithoutMotorWatchText()
{
    return QStringLiteral("Durma sonrası kurtarma yok: motor bekçisi (--motor-watch) kapalı; "
                          "takip durdu");
}
