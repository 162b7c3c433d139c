#pragma once

#include "app/commandline.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the service runs with, from its configuration file
// (packaging/zenitra-service.toml tells every key). The file holds what the
// desktop program takes on its command line, each value checked as there
// and refused in the same words, and a few things of the service's own.
struct ServiceConfig
{
    // Always unattended and automatic: nobody sits at a board in a shed.
    ProgramOptions options;
    // The places file a place's name is looked up in, when the service starts.
    QString placesFile;
    // Automatic run's tolerance, in whole degrees.
    int tolerance = 2;
    // Whether the start may skip waiting for the kernel's clock synchronisation.
    bool clockTrusted = false;
};

// Either the configuration or one line naming the file, the line (where
// there is one), the key and the reason:
// "/etc/zenitra/zenitra-service.toml:7: place.latitude: '95' is not a latitude from -90 to 90".
struct ServiceConfigResult
{
    std::optional<ServiceConfig> config;
    QString error;
};

// Reads the configuration file at `path`; a missing or unreadable file, or
// anything but a regular file, is refused in one line too.
ServiceConfigResult readServiceConfig(const QString& path);

// Reads a configuration file's bytes, its refusals naming it `fileName`.
ServiceConfigResult readServiceConfigText(const QByteArray& text, const QString& fileName);
