/*
 * Keeps at most one report per cause, ordered by when each was last raised, and shows the text of
 * the last one, or the resting text when none is held. Raising and clearing tell the watcher
 * before the panel. Every change ends in showLatest, which calls out only when the text differs.
 */
#include "toolkit/statusreports.h"

#include <algorithm>

// The resting text counts as shown from the start without a call to show_.
StatusReports::StatusReports(Show show, QString restingText)
    : show_(std::move(show)), restingText_(std::move(restingText)), shown_(restingText_)
{
}

void StatusReports::raise(const void* cause, const QString& text)
{
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(reports_.begin(), reports_.end(),
                                 [cause](const Report& r) { return r.cause == cause; });
    const bool again = it != reports_.end() && it->text == text;
    if (watch_)
        watch_(cause, &text, again);
    if (it != reports_.end()) {
        if (again && std::next(it) == reports_.end())
            return; // already the latest, as it is
        reports_.erase(it);
    }
    // With A then B held, raising A again with its old text still moves it to the end, so the
    // panel turns from B to A.
    reports_.push_back({cause, text});
    ++revision_;
    showLatest();
}

void StatusReports::clear(const void* cause)
{
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(reports_.begin(), reports_.end(),
                                 [cause](const Report& r) { return r.cause == cause; });
    if (it == reports_.end())
        return;
    reports_.erase(it);
    // Counts even when an older report goes and the panel's text stays, since heldTexts has
    // changed.
    ++revision_;
    if (watch_)
        watch_(cause, nullptr, false);
    showLatest();
}

void StatusReports::setWatch(Watch watch)
{
    const std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
}

void StatusReports::setRestingText(const QString& text)
{
    const std::lock_guard lock(mutex_);
    restingText_ = text;
    ++revision_;
    showLatest();
}

bool StatusReports::holds(const void* cause) const
{
    const std::lock_guard lock(mutex_);
    return std::any_of(reports_.begin(), reports_.end(),
                       [cause](const Report& r) { return r.cause == cause; });
}

QString StatusReports::shown() const
{
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<QString> StatusReports::heldTexts() const
{
    const std::lock_guard lock(mutex_);
    std::vector<QString> texts;
    texts.reserve(reports_.size());
    for (const Report& report : reports_)
        texts.push_back(report.text);
    return texts;
}

unsigned long long StatusReports::revision() const
{
    const std::lock_guard lock(mutex_);
    return revision_;
}

void StatusReports::showLatest()
{
    const QString& text = reports_.empty() ? restingText_ : reports_.back().text;
    if (text == shown_)
        return;
    // Stored first, so shown() called from inside show_ already gives the new text.
    shown_ = text;
    show_(shown_);
}
