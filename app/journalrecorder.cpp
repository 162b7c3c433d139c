#include "app/journalrecorder.h"

#include "app/emergencyoff.h"
#include "journal/journalwriter.h"
#include "port/services.h"
#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// "10010": d0 d1 s3 s4 s5.
QString linesText(const LineSnapshot& lines)
{
    const char text[] = {lines.d0, lines.d1, lines.s3, lines.s4, lines.s5};
    return QString::fromLatin1(text, sizeof text);
}

std::optional<double> numberOf(const QString& text)
{
    try {
        return static_cast<double>(zenitra::textToFloat(text));
    } catch (const zenitra::ConversionError&) {
        return std::nullopt;
    }
}

// Rows of an event that stops a run at once go to the disk at once: why the
// panel stood still is what a power cut must not take.
JournalWriter::Urgency urgencyOf(JournalEvent event, const LineSnapshot& lines)
{
    switch (event) {
    case JournalEvent::ProgramEnd:
    case JournalEvent::AutomaticStop:
    case JournalEvent::ForwardEndSwitch:
    case JournalEvent::BothLinesOn:
    case JournalEvent::MotorWatch:
    case JournalEvent::DriveGuard:
    case JournalEvent::PortFailure:
        return JournalWriter::Urgency::Urgent;
    case JournalEvent::ManualEnd:
    case JournalEvent::MoveEnd:
        // Stopped by an end switch.
        return lines.s4 == '1' || lines.s5 == '1' ? JournalWriter::Urgency::Urgent
                                                  : JournalWriter::Urgency::Batched;
    default:
        return JournalWriter::Urgency::Batched;
    }
}

// How often the monitor's ticks look at the place fields: once a second.
constexpr int kPlaceLookTicks = 1000;

// The report a failing write of the journal leaves in status panel 1 while it fails.
const char kFailureCause = 0;

// exit() reaches nothing but what is here; the windows' thread arms and
// disarms it, and exit() runs on that thread too.
JournalRecorder* armedRecorder = nullptr;
bool exitHandlerRegistered = false;

void writeExitRow()
{
    EmergencyOff::onExit();
    if (JournalRecorder* recorder = std::exchange(armedRecorder, nullptr)) {
        recorder->programEndedInExit(
            QStringLiteral("exit() ile sona erdi (görüntü sunucusu "
                           "kayboldu ya da bir kitaplık programı bitirdi)"));
        recorder->waitUntilWritten();
    }
}

} // namespace

QString programEndText(int status)
{
    if (status == 0)
        return QStringLiteral("Kapatıldı");
    if (status > 128 && status < 128 + 65) {
        const char* name = sigabbrev_np(status - 128);
        if (name != nullptr)
            return QStringLiteral("SIG%1 sinyaliyle sona erdi").arg(QLatin1String(name));
    }
    return QStringLiteral("Hatayla sona erdi (çıkış durumu %1)").arg(status);
}

JournalRecorder::JournalRecorder(JournalWriter& writer, EngineHost& host, const Clock& clock,
                                 QObject* parent)
    : QObject(parent), writer_(writer), host_(host), clock_(clock)
{
    // Everything the recorder reads is the engine's: it runs on the engine's
    // thread, after each handler there and for each report from anywhere,
    // from its set-up there on (the mailbox hands this object over whole).
    host_.toEngine([this] { setUp(); });
}

void JournalRecorder::setUp()
{
    TrackerEngine& engine = host_.engine();
    last_ = runSnapshotOf(engine, true);
    connect(&engine, &TrackerEngine::handled, this, &JournalRecorder::afterHandler,
            Qt::DirectConnection);
    host_.statusReports().setWatch([this](const void* cause, const QString* text, bool again) {
        std::optional<QString> told;
        if (text != nullptr)
            told = *text;
        host_.toEngine(
            [this, cause, told, again] { reportChanged(cause, told ? &*told : nullptr, again); });
    });
    const std::array timers{engine.guvenliktmr, engine.ileritmr, engine.geritmr, engine.resettmr,
                            engine.otomatikcalistirtmr};
    for (const WindowTimer* timer : timers)
        nameCause(timer, JournalEvent::TimerError, JournalEvent::TimerErrorEnd);
    nameCause(host_.sunMessagesCause(), JournalEvent::SunMessage, JournalEvent::SunMessageEnd);
    nameCause(&engine.motorWatch(), JournalEvent::MotorWatch, std::nullopt);
    nameCause(engine.portFailureCause(), JournalEvent::PortFailure, std::nullopt);
    // Told once when a jog first drives; the reset's end row or the motor
    // angle column shows it mended.
    nameCause(engine.jogMovedCause(), JournalEvent::Report, std::nullopt);
    if (engine.services().guard != nullptr)
        nameCause(engine.services().guard, JournalEvent::DriveGuard, std::nullopt);
    nameCause(&kFailureCause, JournalEvent::Report, std::nullopt);
    writer_.setFailureWatch([this](const QString& failure) { failureTold(failure); });
}

JournalRecorder::~JournalRecorder()
{
    // No failure is told after this; those told before go with this object's posted events.
    writer_.setFailureWatch({});
    host_.statusReports().setWatch({});
}

void JournalRecorder::nameCause(const void* cause, JournalEvent begins,
                                std::optional<JournalEvent> ends)
{
    host_.toEngine([this, cause, begins, ends] { named_[cause] = {begins, ends}; });
}

void JournalRecorder::programStarted(const QString& text)
{
    host_.toEngine([this, text] {
        write(JournalEvent::ProgramStart, text);
        notePlace();
    });
}

void JournalRecorder::windowsStall(const QString& text, bool stalled)
{
    write(stalled ? JournalEvent::Report : JournalEvent::ReportEnd, text);
}

void JournalRecorder::programEndedInExit(const QString& how)
{
    // The tracker's thread runs on inside exit(): it stops first (the lines
    // are held off already), so that the row is written here and now.
    host_.retireEngine();
    programEnded(how);
}

void JournalRecorder::programEnded(const QString& how)
{
    host_.toEngine([this, how] { write(JournalEvent::ProgramEnd, how); });
}

void JournalRecorder::waitUntilWritten()
{
    writer_.waitIdle();
}

void JournalRecorder::afterHandler(TrackerEngine::Handler handler)
{
    const TrackerEngine& engine = host_.engine();
    RunSnapshot now = runSnapshotOf(engine, last_.targetConverts);
    if (handler == TrackerEngine::Handler::Monitor) {
        watchBothDrivesOn(now);
        // A place picked or typed over is written within a second, run or no run.
        if (++monitorTicks_ % kPlaceLookTicks == 0)
            notePlace();
    }
    if (handler == TrackerEngine::Handler::AutomaticTick) {
        // A named zone going to or from summer time is written at the tick
        // that calculated with the new offsets, however fast the clock runs.
        const std::optional<SunReading>& reading = host_.engineInputs().reading();
        if (reading && place_ &&
            (reading->offsets.zoneMinutes != place_->zoneMinutes ||
             reading->offsets.daylightSavingMinutes != place_->daylightSavingMinutes))
            notePlace();
        sampleEachMinute();
    }
    if (now == last_)
        return;
    // Worked out only when something changed: the monitor runs every millisecond.
    now.targetConverts = targetNow().has_value();
    const RunSnapshot before = last_;
    last_ = now;
    // Automatic run tracks at the place in use: written first.
    const bool automaticStarts =
        before.automatic == AutomaticRunState::Idle && now.automatic != AutomaticRunState::Idle;
    if (automaticStarts)
        notePlace();
    for (const RunEvent& event : runEventsBetween(before, now, handler))
        writeRunEvent(event, now);
    if (automaticStarts) {
        lastSample_.reset();
        sampleEachMinute();
    }
}

// With the panel at its forward end and the target further on, every
// automatic tick starts a move that the forward tick stops at once: one row
// when that begins, one when it ends, not two a tick.
void JournalRecorder::writeRunEvent(const RunEvent& event, const RunSnapshot& now)
{
    if (event.event == JournalEvent::MoveStart && now.lines.s5 == '1') {
        if (refusedMoves_++ == 0)
            write(JournalEvent::Report,
                  QStringLiteral("İleri uç anahtarı kapalı: ileri hareketler başlar başlamaz "
                                 "duruyor"));
        inRefusedMove_ = true;
        return;
    }
    if (event.event == JournalEvent::MoveEnd && inRefusedMove_) {
        inRefusedMove_ = false;
        return;
    }
    const bool endsRefusedMoves =
        event.event == JournalEvent::MoveStart || event.event == JournalEvent::NightReturn ||
        event.event == JournalEvent::ResetStart || event.event == JournalEvent::AutomaticStop ||
        event.event == JournalEvent::AutomaticHalted;
    if (endsRefusedMoves && refusedMoves_ > 0) {
        write(JournalEvent::ReportEnd, QStringLiteral("%1 kez").arg(refusedMoves_));
        refusedMoves_ = 0;
    }
    write(event.event, event.text);
}

void JournalRecorder::watchBothDrivesOn(const RunSnapshot& now)
{
    if (now.bothDrivesOn) {
        if (bothDrivesOnTicks_++ == 0)
            write(JournalEvent::BothLinesOn,
                  QStringLiteral("İki sürüş hattı birden açık bulundu, ikisi de kapatıldı"));
        return;
    }
    if (bothDrivesOnTicks_ == 0)
        return;
    write(JournalEvent::BothLinesOnEnd, QStringLiteral("%1 tik sürdü").arg(bothDrivesOnTicks_));
    bothDrivesOnTicks_ = 0;
}

void JournalRecorder::reportChanged(const void* cause, const QString* text, bool again)
{
    if (cause == &kFailureCause)
        return; // the journal's own failure is not written to it
    if (text == nullptr) {
        const auto held = held_.find(cause);
        if (held == held_.end())
            return;
        const HeldReport report = held->second;
        held_.erase(held);
        if (report.writeEnd)
            write(report.ends, QStringLiteral("%1 tik sürdü").arg(report.times));
        return;
    }
    if (again) {
        if (const auto held = held_.find(cause); held != held_.end()) {
            ++held->second.times;
            return;
        }
    }
    const auto named = named_.find(cause);
    const JournalEvent begins = named != named_.end() ? named->second.begins : JournalEvent::Report;
    const std::optional<JournalEvent> ends =
        named != named_.end() ? named->second.ends : std::optional(JournalEvent::ReportEnd);
    held_[cause] = {ends.value_or(JournalEvent::ReportEnd), ends.has_value()};
    write(begins, *text);
}

// The place, zone and daylight saving the engine calculates for, written when
// they change (the start, a place picked, a calculation of another place, a
// named zone going to or from summer time).
void JournalRecorder::notePlace()
{
    // Fields that did not convert when last taken name no place.
    const std::optional<JournalPlace> place = host_.engineInputs().journalPlace();
    if (!place)
        return;
    if (place_ && *place_ == *place)
        return;
    place_ = place;
    write(JournalEvent::Place, placeText(*place));
}

void JournalRecorder::sampleEachMinute()
{
    if (host_.engine().automaticRunState() == AutomaticRunState::Idle)
        return;
    // One in each minute of the program clock, at the first automatic tick in
    // it. The tick has just taken the clock into the date and time fields:
    // read there, the minute costs no time-zone work 500 times a second.
    const QTime time = host_.engineInputs().clockTime();
    const std::pair minute(host_.engineInputs().date(), time.hour() * 60 + time.minute());
    if (minute == lastSample_)
        return;
    lastSample_ = minute;
    write(JournalEvent::Sample, {}, true);
}

std::optional<double> JournalRecorder::targetNow() const
{
    return numberOf(host_.engineInputs().targetText());
}

void JournalRecorder::write(JournalEvent event, const QString& text, bool sample)
{
    const TrackerEngine& engine = host_.engine();
    JournalRow row;
    row.realTime = QDateTime::currentDateTime();
    row.programClock = clock_.now();
    row.event = event;
    row.motorAngle = static_cast<double>(engine.motoraci);
    row.targetAngle = targetNow();
    row.lines = linesText(engine.lastLines());
    row.text = text;
    if (sample) {
        if (const std::optional<SunReading>& reading = host_.engineInputs().reading()) {
            row.sunAltitude = numberOf(reading->texts.Altitudeaciedit);
            row.sunAzimuth = numberOf(reading->texts.azimuthaciedit);
        }
    }
    // Every day file starts with the place in use, so that a day chart of a
    // file begun at midnight during a run knows where it tracked. The
    // program's start writes its own, after its first row.
    std::optional<JournalRow> placeRow;
    if (event != JournalEvent::ProgramStart && event != JournalEvent::Place && place_) {
        placeRow = row;
        placeRow->event = JournalEvent::Place;
        placeRow->text = placeText(*place_);
        placeRow->sunAltitude.reset();
        placeRow->sunAzimuth.reset();
    }
    const JournalWriter::Urgency urgency = urgencyOf(event, engine.lastLines());
    writer_.post(std::move(row), urgency, std::move(placeRow));
}

// On the writer's thread: handed to this one's.
void JournalRecorder::failureTold(const QString& failure)
{
    {
        const std::lock_guard lock(failuresMutex_);
        failures_.push_back(failure);
    }
    QMetaObject::invokeMethod(
        this, [this] { showFailures(); }, Qt::QueuedConnection);
}

void JournalRecorder::showFailures()
{
    std::vector<QString> failures;
    {
        const std::lock_guard lock(failuresMutex_);
        failures.swap(failures_);
    }
    for (const QString& failure : failures) {
        if (failure.isEmpty()) {
            if (reportingFailure_)
                host_.statusReports().clear(&kFailureCause);
            reportingFailure_ = false;
            continue;
        }
        reportingFailure_ = true;
        host_.statusReports().raise(
            &kFailureCause, QStringLiteral("Günlük yazılamadı: %1. İzleme sürüyor.").arg(failure));
    }
}

JournalExitRow::JournalExitRow(JournalRecorder& recorder)
{
    armedRecorder = &recorder;
    if (!std::exchange(exitHandlerRegistered, true))
        std::atexit(writeExitRow);
}

JournalExitRow::~JournalExitRow()
{
    armedRecorder = nullptr;
}
