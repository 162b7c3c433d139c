/*
 * Turns a comma-separated list of host names into a lower-case list without repeats, or into one
 * error line naming the first part that is not a host name.
 */
#include "web/weboptions.h"

namespace {

constexpr qsizetype kMostLabel = 63;
constexpr qsizetype kMostName = 253;

bool isLabelCharacter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

bool isHostName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMostName)
        return false;
    // split keeps empty parts, so "a..b" or a trailing dot gives an empty label, and the name is
    // refused.
    for (const QString& label : name.split(QLatin1Char('.'))) {
        if (label.isEmpty() || label.size() > kMostLabel || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!isLabelCharacter(c))
                return false;
        }
    }
    return true;
}

} // namespace

WebNamesResult parseWebNames(const QString& text)
{
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(','))) {
        // Lower-casing comes before the check, since isLabelCharacter takes only a to z;
        // "Panel.LAN, panel.lan" ends as one name.
        const QString name = part.trimmed().toLower();
        if (!isHostName(name))
            return {std::nullopt,
                    QStringLiteral("--web-name: '%1' is not a host name (letters, digits, '-' "
                                   "and '.', with no port)")
                        .arg(part.trimmed())};
        if (!names.contains(name))
            names += name;
    }
    return {names, QString()};
}
