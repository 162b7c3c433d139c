// The calibration jog: the motor run by hand while the reed pulses are counted.

#include "settings/ayar.h"

void Tayarf::buildJogGroup()
{
}

void Tayarf::ileribtnClick(QObject* /*Sender*/)
{
}

void Tayarf::geribtnClick(QObject* /*Sender*/)
{
}

void Tayarf::ileritmrTimer(QObject* /*Sender*/)
{
}

void Tayarf::geritmrTimer(QObject* /*Sender*/)
{
}

void Tayarf::reedokutmrTimer(QObject* /*Sender*/)
{
}

void Tayarf::stopJog()
{
}
