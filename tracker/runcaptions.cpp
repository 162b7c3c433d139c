#include "tracker/runcaptions.h"

QString stopCaption()
{
    return QStringLiteral("Durdur");
}

QString manualRunCaption(ManualRunState state)
{
    return state == ManualRunState::Idle ? QStringLiteral("Manuel Çalıştır") : stopCaption();
}

QString automaticRunCaption(AutomaticRunState state)
{
    return state == AutomaticRunState::Idle ? QStringLiteral("Otomatik Çalıştır") : stopCaption();
}
