// Automatic run.

#include "app/Unit1.h"

void Tanaf::otomatikcalistirClick(QObject* /*Sender*/)
{
}
