// The drive ticks, manual run and the angle dialog.

#include "app/Unit1.h"

void Tanaf::ileritmrTimer(QObject* /*Sender*/)
{
}

void Tanaf::geritmrTimer(QObject* /*Sender*/)
{
}

void Tanaf::manuelcalistirClick(QObject* /*Sender*/)
{
}

void Tanaf::motoracilblDblClick(QObject* /*Sender*/)
{
}
