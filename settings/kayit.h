#pragma once

#include <QDialog>

struct Services;

// The place record dialog: one city with its latitude and longitude, for a new
// record or an edit. Its caption is its mode.
class Tkayitf : public QDialog
{
    Q_OBJECT

public:
    explicit Tkayitf(Services& services);
    ~Tkayitf() override;

private:
    Services& services_;
};

extern Tkayitf* kayitf;
