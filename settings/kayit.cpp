#include "settings/kayit.h"

#include "toolkit/windowshell.h"

Tkayitf* kayitf = nullptr;

Tkayitf::Tkayitf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "kayitf", QStringLiteral("Kayıt / Düzenle"), QSize(182, 129),
                     QColor(0xC0, 0xDC, 0xC0));
    setDialogBorder(this);
    kayitf = this;
}

Tkayitf::~Tkayitf()
{
    if (kayitf == this)
        kayitf = nullptr;
}
