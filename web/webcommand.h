#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What POST /api/command may ask: the main window's buttons, each as the
// window's own click runs it on the engine's thread, except that a start of
// what is on already starts nothing (the window's automatic-run button
// toggles; the web's words do not).
enum class WebCommand
{
    StopAll,        // "stop-all": every run stopped, both drive lines off
    AutomaticStart, // "automatic-start"
    AutomaticStop,  // "automatic-stop"
    Reset,          // "reset": the panel driven to its home end
};

// The command a body's word names, or none.
std::optional<WebCommand> webCommandOf(QStringView name);
// "stop-all", "automatic-start", ...
QString webCommandName(WebCommand command);

// automatic-start and reset: the commands that drive the motor.
bool webCommandMoves(WebCommand command);
