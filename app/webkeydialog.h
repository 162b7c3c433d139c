#pragma once

#include "web/apikey.h"

#include <QDialog>
#include <QString>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;
class WindowTimer;

// What the window shows: where the interface is, and how to get its key.
struct WebAccess
{
    QString url;                       // "http://127.0.0.1:8780/" or "https://..."
    QString fingerprint;               // the certificate's SHA-256, empty for plain HTTP
    std::function<ApiKeyResult()> key; // reads the key when it is to be shown, never before
};

// The window "Web arayüzü": the web interface's address, its certificate's
// fingerprint where it serves HTTPS, and its key as dots until the operator
// asks for it, so that a screenshot of the window as it opens never holds the
// key. The key shown hides again by itself after a while and whenever the
// window hides; its characters are then gone from every widget, and no member
// keeps them. Opened from the main window's web button.
class WebKeyDialog : public QDialog
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kShownFor{30000};

    // The key shown stays `shownFor`.
    explicit WebKeyDialog(WebAccess access, QWidget* parent = nullptr,
                          std::chrono::milliseconds shownFor = kShownFor);

    // Handlers of this window.
    // Shows the key, read afresh, or hides it again.
    void gosterClick(QObject* Sender);
    // Copies the key, read afresh, to the clipboard; the key stays as it stands.
    void kopyalaClick(QObject* Sender);
    void gizletmrTimer(QObject* Sender);

    // Whether the key's characters stand in the window.
    bool keyShown() const { return keyShown_; }

    QLabel* adreslbl = nullptr;
    QLabel* adres = nullptr;
    QLabel* parmakizilbl = nullptr; // with a fingerprint only
    QLabel* parmakizi = nullptr;    // with a fingerprint only
    QLabel* anahtarlbl = nullptr;
    QLabel* anahtar = nullptr;
    QPushButton* goster = nullptr;
    QPushButton* kopyala = nullptr;
    QPushButton* kapat = nullptr;
    WindowTimer* gizletmr = nullptr;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    // The dots back in the key's place, or the reason there is no key.
    void hideKey();
    void showFailure(const QString& error);

    WebAccess access_;
    bool keyShown_ = false;
};

// The key's place while it is hidden: a dot for each of its characters.
QString hiddenKeyText();

// A fingerprint of colon-separated bytes on two lines, the first ending with
// the colon between its halves: a SHA-256's 95 characters are too wide for
// the window on one.
QString fingerprintLines(const QString& fingerprint);
