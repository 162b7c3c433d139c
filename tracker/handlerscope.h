#pragma once

#include "tracker/trackerengine.h"

// Tells `handled` when the outermost handler ends, by return or by throw,
// after the engine has looked at the port's failures in it and told the
// display of a change of automatic run's state.
class HandlerScope
{
public:
    HandlerScope(TrackerEngine& engine, TrackerEngine::Handler handler)
        : engine_(engine), handler_(handler)
    {
        ++engine_.handlerDepth_;
    }
    ~HandlerScope()
    {
        if (engine_.handlerDepth_ == 1) {
            engine_.notePortFailures();
            engine_.tellAutomaticRun();
        }
        if (--engine_.handlerDepth_ == 0)
            emit engine_.handled(handler_);
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    TrackerEngine& engine_;
    TrackerEngine::Handler handler_;
};
