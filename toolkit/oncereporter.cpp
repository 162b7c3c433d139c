/*
 * Runs timer handlers and keeps one entry per source, so a lasting fault opens one box.
 */
#include "toolkit/oncereporter.h"

#include "toolkit/errors.h"

#include <algorithm>

OnceReporter::Entry& OnceReporter::entryFor(const void* source)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [source](const Entry& e) { return e.source == source; });
    if (it != entries_.end())
        return *it;
    entries_.push_back({source, false});
    return entries_.back();
}

void OnceReporter::run(const void* source, const std::function<void()>& handler)
{
    try {
        handler();
        entryFor(source).failing = false;
    } catch (const zenitra::HandlerError& error) {
        Entry& entry = entryFor(source);
        // A failure met while another box is open is not marked as failing, so its next failing
        // tick can still show it.
        if (entry.failing || showing_)
            return;
        // Both flags are set before the modal box, during which timers may call run() again. Such
        // a call may grow entries_ and invalidate `entry`, so it isn't used afterwards.
        entry.failing = true;
        showing_ = true;
        dialogs_.message(error.text());
        showing_ = false;
    }
}
