#include "app/startup.h"

#include "app/Unit1.h"
#include "settings/ayar.h"
#include "settings/kayit.h"
#include "toolkit/windowplacement.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include <QEvent>

// Puts the main window at the placement rule's place for its frame size as
// the window system knows it. A window manager frames the window only after
// it is shown; the frame's first arrival places it again from its designed
// place. After that the window stays where the operator moves it.
class ProgramWindows::MainPlacement : public QObject
{
public:
    explicit MainPlacement(Tanaf& window) : window_(window), designed_(window.pos())
    {
        window_.installEventFilter(this);
    }

    void place()
    {
        placedFrame_ = frameSizeOf(&window_);
        window_.move(mainWindowPlace(designed_, placedFrame_,
                                     QSize(Tresimf::kWidth, Tresimf::kHeight),
                                     availableAreaOf(&window_))
                         .topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!framed_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            const QSize frame = frameSizeOf(&window_);
            framed_ = frame != window_.size();
            if (frame != placedFrame_)
                place();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tanaf& window_;
    const QPoint designed_;
    QSize placedFrame_;
    bool framed_ = false;
};

ProgramWindows::ProgramWindows(Services& services)
    : anaf_(std::make_unique<Tanaf>(services)), resimf_(std::make_unique<Tresimf>(services)),
      kayitf_(std::make_unique<Tkayitf>(services)), ayarf_(std::make_unique<Tayarf>(services)),
      hakkindaf_(std::make_unique<Thakkindaf>(services))
{
}

ProgramWindows::~ProgramWindows()
{
    placement_.reset();
    hakkindaf_.reset();
    ayarf_.reset();
    kayitf_.reset();
    resimf_.reset();
    anaf_.reset();
}

void ProgramWindows::showMain()
{
    if (!placement_)
        placement_ = std::make_unique<MainPlacement>(*anaf_);
    placement_->place();
    anaf_->show();
}
