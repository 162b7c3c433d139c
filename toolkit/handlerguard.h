#pragma once

#include "toolkit/dialogs.h"

#include <functional>

// Every connection from a signal to a handler goes through one of these, so
// that no exception of ours crosses into Qt's event loop.

// Runs an operator-driven handler. A HandlerError ends it and is shown in the
// "Zenitra" box; the program goes on.
void runHandler(Dialogs& dialogs, const std::function<void()>& handler);

// Wraps a handler for connect(): the slot ignores the signal's arguments.
template <typename Handler> auto guarded(Dialogs& dialogs, Handler handler)
{
    return [&dialogs, handler = std::move(handler)]() { runHandler(dialogs, handler); };
}
