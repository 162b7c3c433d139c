// Automatic run.

#include "app/Unit1.h"

void Tanaf::otomatikcalistirClick(QObject* /*Sender*/)
{
}

void Tanaf::otomatikcalistirtmrTimer(QObject* /*Sender*/)
{
}
