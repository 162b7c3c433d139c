#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The windows read the places file yerler.dat from the current folder at
// start-up, and report a missing one in a box. Where the current folder has
// none, this runs the windows in a temporary folder with an empty one, so no
// test meets that report unless it asks for it; a test that set up a folder
// of its own keeps it.
class PlacesFolder
{
public:
    enum Start
    {
        EmptyWhereMissing, // an empty places file where the current folder has none
        AsItStands,        // the current folder, with or without a places file
    };

    explicit PlacesFolder(Start start = EmptyWhereMissing)
    {
        if (start == AsItStands || QFile::exists(QStringLiteral("yerler.dat")))
            return;
        folder_ = std::make_unique<QTemporaryDir>();
        QFile empty(folder_->filePath(QStringLiteral("yerler.dat")));
        if (empty.open(QIODevice::WriteOnly))
            empty.close();
        previous_ = QDir::currentPath();
        QDir::setCurrent(folder_->path());
    }
    ~PlacesFolder()
    {
        if (folder_)
            QDir::setCurrent(previous_);
    }
    PlacesFolder(const PlacesFolder&) = delete;
    PlacesFolder& operator=(const PlacesFolder&) = delete;

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString previous_;
};
