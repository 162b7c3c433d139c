// The safety and status monitor.

#include "app/Unit1.h"

void Tanaf::guvenliktmrTimer(QObject* /*Sender*/)
{
}
