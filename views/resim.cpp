#include "views/resim.h"

#include "toolkit/windowshell.h"

Tresimf* resimf = nullptr;

Tresimf::Tresimf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "resimf", QStringLiteral("Eşzamanlı Grafik"), QSize(800, 471),
                     QColor(0xBF, 0xE4, 0xF9));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    resimf = this;
}

Tresimf::~Tresimf()
{
    if (resimf == this)
        resimf = nullptr;
}
