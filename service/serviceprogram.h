#pragma once

#include "app/portchoice.h"
#include "service/clocksync.h"
#include "web/weboptions.h"

#include <QString>

#include <functional>

class ServiceTracker;
class SimulatedTracker;
struct ServiceConfig;

// What a test adds to a run of the service; the executable passes none.
struct ServiceHooks
{
    // Once the engine runs, before the event loop does; the simulated
    // tracker is null on a real port.
    std::function<void(ServiceTracker& tracker, SimulatedTracker* simulator)> started;
    // Whether the kernel takes the system clock for synchronised.
    ClockSync::SyncSource clockSynchronised = kernelClockSynchronised;
    // What the real ports reach the kernel through: the kernel itself.
    PortSystems ports;
};

// The service's statuses: a clean stop (SIGTERM, SIGINT), a start the
// configuration or its place refuses (systemd does not restart it), and a
// port that cannot be had.
inline constexpr int kServiceStopped = 0;
inline constexpr int kServiceBadConfiguration = 2;
inline constexpr int kServicePortRefused = 1;

// Runs the tracker with no window on the port the configuration names until
// a signal ends it; returns its exit status. Needs a QCoreApplication. On
// the way out, whatever the way, both drive lines go off first.
int runService(const ServiceConfig& config, const QString& configPath,
               const ServiceHooks& hooks = {});

// One line on stderr, "zenitra-service: " before it: journald takes each.
void serviceLine(const QString& text);

// --show-key and --new-key: the service's web key (and, with web_tls, its
// certificate's fingerprint and pin) printed on stdout, made new first for
// --new-key; status 0, or 1 with a line on stderr. The key is the one in
// $STATE_DIRECTORY when systemd gives it, else in the unit's state folder,
// kServiceStateFolder; only the folder's owner (the service's user) may read
// or make it, so that no key file comes to belong to root.
int answerKeyAction(const ServiceConfig& config, WebKeyAction action);

inline constexpr char kServiceStateFolder[] = "/var/lib/zenitra";
