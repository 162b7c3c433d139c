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

QString automaticStartRefusalText(const QString& why)
{
    return QStringLiteral("Otomatik başlatma yapılamadı: %1").arg(why);
}
