#pragma once

class Clock;
class Dialogs;
class PortBackend;

// What the windows need from outside themselves. The program passes the real
// ones; tests pass scripted ones.
struct Services
{
    Dialogs& dialogs;
    Clock& clock;
    PortBackend& port;
};
