#pragma once

#include "views/daychart.h"

#include <QString>

#include <memory>

class KeptChoices;
class Tanaf;
class Tayarf;
class Thakkindaf;
class Tkayitf;
class Tresimf;
struct Services;

// The main window's inputs as the day chart and the journal take the place
// in use from them.
DayChart::MainInputs mainInputsOf(const Tanaf& window);

// The windows of a run, created in their order at start-up (each one's
// creation handler runs while it is created) and destroyed in reverse order.
// Once they stand, the operator's kept choices come back into them.
class ProgramWindows
{
public:
    // `journalFolder` is the --journal folder the day chart reads; empty when
    // the program keeps no journal.
    explicit ProgramWindows(Services& services, const QString& journalFolder = {});
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    Tanaf& main() const { return *anaf_; }

    // Shows the main window where the graph window has room above it, both
    // whole on the screen. Placed before the window system has framed it, it
    // is placed once more when its frame first arrives.
    void showMain();

private:
    class MainPlacement;
    class SettingsLink;

    std::unique_ptr<MainPlacement> placement_;
    std::unique_ptr<Tanaf> anaf_;
    std::unique_ptr<Tresimf> resimf_;
    std::unique_ptr<DayChart> gungrafigif_;
    std::unique_ptr<Tkayitf> kayitf_;
    std::unique_ptr<SettingsLink> settingsLink_;
    std::unique_ptr<Tayarf> ayarf_;
    std::unique_ptr<Thakkindaf> hakkindaf_;
    std::unique_ptr<KeptChoices> kept_;
};
