#pragma once

#include "toolkit/errors.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
struct Services;

// The dialog's captions, which are its modes.
inline constexpr const char16_t* kNewRecordCaption = u"Yeni Kayıt";
inline constexpr const char16_t* kEditRecordCaption = u"Kayıt Düzenle";

// "Tamam" refused the fields: they cannot make a place. Shown in the box like
// any error, and the dialog stays open.
class RecordRefused : public zenitra::HandlerError
{
public:
    using HandlerError::HandlerError;
};

// The place record dialog: one city with its latitude and longitude, for a new
// record or an edit. Its caption is its mode.
class Tkayitf : public QDialog
{
    Q_OBJECT

public:
    explicit Tkayitf(Services& services);
    ~Tkayitf() override;

    // Adds the fields' line to the settings window's places list, or, in the
    // edit mode, puts it in the place of the line selected there and shows
    // it in that window's fields; with an empty field it does nothing. A
    // latitude or longitude typed with the other decimal separator goes into
    // the line in the locale's spelling (zenitra::withLocaleSeparator). Throws
    // RecordRefused, adding nothing, for fields that cannot make a place: a
    // field of blanks only, or a character that the places file cannot hold.
    // The dialog then closes with the OK result, unless it refused. Defined
    // with the other list operations in settings/places.cpp.
    void tamamClick(QObject* Sender);

    QLabel* Label1 = nullptr;
    QLineEdit* sehir = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* enlem = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* boylam = nullptr;
    QPushButton* tamam = nullptr;
    QPushButton* iptal = nullptr;

private:
    void buildLayout();
    void connectHandlers();

    Services& services_;
};

extern Tkayitf* kayitf;
