#include "settings/ayar.h"

#include "app/Unit1.h"

#include "port/services.h"
#include "toolkit/handlerguard.h"
#include "toolkit/windowshell.h"

Tayarf* ayarf = nullptr;

Tayarf::Tayarf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "ayarf", QStringLiteral("AYARLAR"), QSize(419, 426),
                     QColor(0xA6, 0xCA, 0xF0));
    setDialogBorder(this);
    move(347, 134);
    ayarf = this;
    runHandler(services_.dialogs, [this] { FormCreate(this); });
}

Tayarf::~Tayarf()
{
    if (ayarf == this)
        ayarf = nullptr;
}

void Tayarf::FormCreate(QObject* /*Sender*/)
{
}

int Tayarf::hassasiyetValue() const
{
    return 2;
}

void Tanaf::AyarlarClick(QObject* /*Sender*/)
{
}
