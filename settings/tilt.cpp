// The average tilt calculator: 90 minus the mean noon altitude over a run of days.

#include "settings/ayar.h"

void Tayarf::buildTiltGroup()
{
}

void Tayarf::se1Enter(QObject* /*Sender*/)
{
}

void Tayarf::hesaplaClick(QObject* /*Sender*/)
{
}
