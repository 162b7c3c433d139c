// Reset: the panel driven back to its home end.

#include "app/Unit1.h"

void Tanaf::resetbtnClick(QObject* /*Sender*/)
{
}

void Tanaf::resettmrTimer(QObject* /*Sender*/)
{
}
