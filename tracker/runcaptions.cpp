/*
 * Turns run states into the Turkish captions and status text shown for them; nothing is stored, so
 * a caller has to ask again after each state change.
 */
#include "tracker/runcaptions.h"

QString stopCaption()
{
    return QStringLiteral("Durdur");
}

QString manualRunCaption(ManualRunState state)
{
    return state == ManualRunState::Idle ? QStringLiteral("Manuel Çalıştır") : stopCaption();
}

QString jogCaption(bool forward, bool running)
{
    if (running)
        return stopCaption();
    return forward ? QStringLiteral("İleri Al") : QStringLiteral("Geri Al");
}

QString automaticRunCaption(AutomaticRunState state)
{
    return state == AutomaticRunState::Idle ? QStringLiteral("Otomatik Çalıştır") : stopCaption();
}

QString automaticRunStateText(AutomaticRunState state)
{
    // With no default branch, a compiler that warns about unhandled enumerators points here when a
    // state is added. Idle, and a value outside the enum, end at the empty string below.
    switch (state) {
    case AutomaticRunState::Running:
        return QStringLiteral("Otomatik çalışma sürüyor: panel güneşi izliyor.");
    case AutomaticRunState::Halted:
        return QStringLiteral("Otomatik çalışma durdu: Durdur'a basıp yeniden başlatın.");
    case AutomaticRunState::WaitingForMorning:
        return QStringLiteral("Otomatik çalışma sabahı bekliyor: gün doğunca sürer.");
    case AutomaticRunState::Idle:
        break;
    }
    return {};
}

QString automaticStartRefusalText(const QString& why)
{
    return QStringLiteral("Otomatik başlatma yapılamadı: %1").arg(why);
}
