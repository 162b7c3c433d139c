#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The windows restore the operator's kept choices from the user's QSettings
// folder at creation and keep what the operator changes there. While this
// stands, that folder is an empty temporary one of its own, so that no test
// meets the choices another test (or the one before in the same program) left;
// a test that keeps choices over two starts of the windows sets up its own and
// starts them with AsItStands.
class ChoicesFolder
{
public:
    enum Start
    {
        Empty,      // a folder of its own, empty at first
        AsItStands, // the folder the user's QSettings file lies in now
    };

    explicit ChoicesFolder(Start start = Empty)
    {
        if (start == AsItStands)
            return;
        folder_ = std::make_unique<QTemporaryDir>();
        previous_ = QFileInfo(userFile()).dir().absoluteFilePath(QStringLiteral(".."));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_->path());
    }
    ~ChoicesFolder()
    {
        if (folder_)
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               QDir::cleanPath(previous_));
    }
    ChoicesFolder(const ChoicesFolder&) = delete;
    ChoicesFolder& operator=(const ChoicesFolder&) = delete;

    // The program's file of kept choices, as the windows find it now.
    static QString userFile()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("zenitra"),
                         QStringLiteral("zenitra"))
            .fileName();
    }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString previous_;
};
