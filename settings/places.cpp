// The places list of the settings window: load, save, show, add, edit, delete.

#include "settings/ayar.h"

void Tayarf::buildPlacesGroup()
{
}

void Tayarf::yukleClick(QObject* /*Sender*/)
{
}

void Tayarf::kaydetClick(QObject* /*Sender*/)
{
}

void Tayarf::yerlerClick(QObject* /*Sender*/)
{
}

void Tayarf::ekleClick(QObject* /*Sender*/)
{
}

void Tayarf::duzenleClick(QObject* /*Sender*/)
{
}

void Tayarf::silClick(QObject* /*Sender*/)
{
}
