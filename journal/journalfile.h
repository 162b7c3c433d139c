#pragma once

#include "journal/journalrow.h"
#include "toolkit/errors.h"
#include "toolkit/regularfile.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// A journal folder that cannot be made or written: the start stops on it.
class JournalFolderError : public zenitra::FileError
{
public:
    using FileError::FileError;
};

// The day files of one journal folder: every row goes, with one write(2) and
// no buffer of ours, to the file of its program clock's date, so that a
// process killed at any moment loses at most the row it was writing; a power
// cut loses what has not been synced since. Used from one thread (the
// journal's writer's, journal/journalwriter.h).
class JournalFile
{
public:
    // Makes the folder (and its parents) when missing and checks that a file
    // can be made and written in it; throws JournalFolderError, naming the
    // folder and the system's reason, otherwise. systemToday gives the system
    // clock's date; keepDays is how many days of files are kept (nothing: none
    // is removed, as on a simulated clock). Old days are removed here first.
    JournalFile(const QString& folder, std::function<QDate()> systemToday,
                std::optional<int> keepDays);

    // Writes the row to its day's file: a new (or empty) file gets the header
    // first, a file whose last byte is not a line break (a row cut by a kill
    // or by a failed write) gets one, so that the cut part stays one damaged
    // row. When systemToday() has changed since the last removal, old days are
    // removed first. False when the row could not be written; the next row
    // tries again.
    bool append(const JournalRow& row);

    // Whether a row of this day would begin its file: the day's file is
    // missing or empty. Whoever writes a day's first row can put what every
    // file must start with before it.
    bool beginsFile(QDate day) const;

    // Puts what the open day file holds on the disk (fdatasync), and the
    // folder's entry of a file made since the last sync. True with no file
    // open; false, as a failed append, when the system refuses.
    bool sync();

    // Why the first append of the current spell of failures failed, naming
    // the file; empty when the last append succeeded.
    QString lastError() const { return lastError_; }
    // Whether the last append's failure began its spell: the one to report.
    bool failureIsNew() const { return failureIsNew_; }

    QString folder() const { return folder_; }
    // folder/YYYY-MM-DD.csv
    QString pathOf(QDate day) const;

private:
    void removeOldDays();
    bool openDay(QDate day, QByteArray& lead);
    bool fail(const QString& path, const QString& reason);

    QString folder_;
    std::function<QDate()> systemToday_;
    std::optional<int> keepDays_;
    QDate removedOn_;
    FileDescriptor file_;
    QDate fileDay_;
    bool folderUnsynced_ = false; // a day file was made since the last sync
    QString lastError_;
    bool failing_ = false;
    bool failureIsNew_ = false;
};

// Removes the regular files directly in folder named YYYY-MM-DD.csv (that
// form exactly, a real date) whose date is more than keepDays days before
// today; links, folders and other kinds so named stay. The number removed.
int removeOldJournalDays(const QString& folder, QDate today, int keepDays);
