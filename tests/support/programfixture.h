#pragma once

#include "app/startup.h"
#include "port/memoryport.h"
#include "port/services.h"
#include "support/choicesfolder.h"
#include "support/placesfolder.h"
#include "support/scripted.h"

#include <memory>

// The whole program's windows on scripted dialogs, a standing clock and an
// in-memory port, created in the start-up order; in a folder with an empty
// places file unless the current one has a places file or `start` says to
// keep it as it stands, and with no kept choices unless `choices` says to
// keep those as they stand.
struct ProgramFixture
{
    explicit ProgramFixture(QDateTime now = QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                            PlacesFolder::Start start = PlacesFolder::EmptyWhereMissing,
                            ChoicesFolder::Start choices = ChoicesFolder::Empty)
        : places(start), kept(choices), clock(std::move(now)), services{dialogs, clock, port},
          windows(std::make_unique<ProgramWindows>(services))
    {
    }

    PlacesFolder places; // first: the windows load their places at creation
    ChoicesFolder kept;  // and restore the kept choices
    ScriptedDialogs dialogs;
    ScriptedClock clock;
    MemoryPort port;
    Services services;
    std::unique_ptr<ProgramWindows> windows;
};
