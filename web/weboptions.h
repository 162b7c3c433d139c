#pragma once

#include "web/netaddress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the web interface was asked for, on the desktop program's command
// line or in the service's file.
struct WebOptions
{
    std::optional<ListenAddress> listen; // --web ADDRESS:PORT; none: no server
    QList<Network> allowed;              // --web-allow: networks plain HTTP is taken from
    QStringList names;                   // --web-name: host names the server is reached by
    bool control = false;                // --web-control: commands that move the panel
    bool tls = false;                    // --web-tls: HTTPS with the state folder's certificate
};

// What a start does with the key before anything else: nothing, or shows
// it (--show-key) or makes it anew (--new-key), prints it and ends.
enum class WebKeyAction
{
    None,
    Show,
    Renew,
};

// --web-name NAME[,NAME...]: host names as a Host header gives them, in any
// case, with no port: letters, digits, '-' and '.', labels of 1 to 63, 253 in
// all. The names in lower case, or one line naming the option.
struct WebNamesResult
{
    std::optional<QStringList> names;
    QString error;
};
WebNamesResult parseWebNames(const QString& text);
