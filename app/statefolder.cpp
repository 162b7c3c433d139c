/*
 * Builds the path from environment variables read afresh on each call, without checking that the
 * folder exists.
 */
#include "app/statefolder.h"

#include <QDir>

QString serviceStateFolder()
{
    // systemd gives every folder of StateDirectory=, separated by ':'.
    const QString given = qEnvironmentVariable("STATE_DIRECTORY").section(u':', 0, 0);
    // Unset and empty count alike; "/var/lib/a:/var/lib/b" gives "/var/lib/a", with no "/zenitra"
    // added.
    if (!given.isEmpty())
        return given;
    QString home = qEnvironmentVariable("XDG_STATE_HOME");
    if (home.isEmpty())
        home = QDir::homePath() + QStringLiteral("/.local/state");
    return home + QStringLiteral("/zenitra");
}
