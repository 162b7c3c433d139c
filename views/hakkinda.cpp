#include "views/hakkinda.h"

#include "toolkit/windowshell.h"

Thakkindaf* hakkindaf = nullptr;

Thakkindaf::Thakkindaf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "hakkindaf", QStringLiteral("Program Hakkında"), QSize(384, 526),
                     QColor(0xB5, 0xC6, 0xD2));
    setDialogBorder(this);
    hakkindaf = this;
}

Thakkindaf::~Thakkindaf()
{
    if (hakkindaf == this)
        hakkindaf = nullptr;
}
