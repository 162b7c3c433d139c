#include "app/startup.h"

#include "app/Unit1.h"
#include "settings/ayar.h"
#include "settings/kayit.h"
#include "views/hakkinda.h"
#include "views/resim.h"

ProgramWindows::ProgramWindows(Services& services)
    : anaf_(std::make_unique<Tanaf>(services)), resimf_(std::make_unique<Tresimf>(services)),
      kayitf_(std::make_unique<Tkayitf>(services)), ayarf_(std::make_unique<Tayarf>(services)),
      hakkindaf_(std::make_unique<Thakkindaf>(services))
{
}

ProgramWindows::~ProgramWindows()
{
    hakkindaf_.reset();
    ayarf_.reset();
    kayitf_.reset();
    resimf_.reset();
    anaf_.reset();
}
