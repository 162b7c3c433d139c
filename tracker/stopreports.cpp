/*
 * Builds the Turkish status texts for runs that were stopped and for an angle no longer to be
 * relied on; raising and clearing them is left to the callers.
 */
#include "tracker/stopreports.h"

#include "port/driveguard.h"

#include <QLocale>

#include <cstring>

QString motorWatchStopText()
{
    return QStringLiteral("Motor dönüyor ama reed hareket bildirmiyor: tüm çalışmalar durdu.");
}

QString guardHoldText(const GuardHold& hold)
{
    // sigabbrev_np gives the name without its prefix, such as "TSTP", so "SIG" is put in front.
    if (hold.cause == GuardHold::Cause::TerminalStop)
        return QStringLiteral("Uçbirimden durduruldu (%1): motor durdu, hiçbir iş sürmez.")
            .arg(QString::fromLatin1(sigabbrev_np(hold.signalNumber)).prepend(u"SIG"));
    const double seconds = std::chrono::duration<double>(hold.silence).count();
    // One decimal in the default locale's format: 2340 ms reads "2,3" where the comma is the
    // decimal mark.
    return QStringLiteral("Program %1 sn yanıtsız: motor durdu; açı Reset'e dek yanlış olabilir.")
        .arg(QLocale().toString(seconds, 'f', 1));
}

QString portFailureStopText(const QString& error)
{
    // What happened and what to do first: the port's text may be long, and
    // the panel cuts it at its end.
    return QStringLiteral("Port hatası: tüm çalışmalar durdu, hatlar kapalı. Bağlantıyı "
                          "denetleyip yeniden başlatın. ") +
           QString(error).replace(u'\n', u' ');
}

QString jogMovedText()
{
    return QStringLiteral("Motor ayarından sonra açı tutmuyor: Reset yapın ya da açıyı girin.");
}
