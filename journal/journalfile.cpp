/*
 * Appends journal rows to one CSV file per day and deletes day files past their keeping time. The
 * constructor makes the folder, proves it takes a write, and throws when either fails; later
 * failures come back as false, with the text in lastError_. append picks the file by the row's own
 * date, and openDay opens it and says what must go before the row. sync then puts rows on the
 * disk, and with them the folder entry of a new file. The open descriptor and fileDay_ go
 * together, and a failed write closes the file so that the next row examines it again.
 */
#include "journal/journalfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileRefusal folderRefusal(int error, const QString& where)
{
    return FileRefusal{error, FileKind::Missing, true, where};
}

// Makes `folder` and its missing parents, as mkdir -p does, keeping the
// system's reason when one cannot be made.
std::optional<FileRefusal> makeFolders(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info = {};
    if (::stat(name.constData(), &info) == 0) {
        const FileKind kind = fileKindOf(info.st_mode);
        if (kind == FileKind::Folder)
            return std::nullopt;
        return FileRefusal{ENOTDIR, kind, true, folder};
    }
    // Only a missing name is made; any other failure, such as a parent that may not be searched,
    // ends here with its own errno.
    if (errno != ENOENT)
        return folderRefusal(errno, folder);
    const QString parent = QFileInfo(folder).path();
    // Parents come first: for /a/b/c with only /a there, b is made, then c. The root is its own
    // parent, which ends the recursion.
    if (parent != folder) {
        if (const auto refused = makeFolders(parent))
            return refused;
    }
    // Another process may make the folder between the stat and this call, so EEXIST is no failure.
    if (::mkdir(name.constData(), 0777) != 0 && errno != EEXIST)
        return folderRefusal(errno, folder);
    return std::nullopt;
}

// Makes a file in `folder` and writes a byte to it; the file goes at once.
std::optional<FileRefusal> checkWritable(const QString& folder)
{
    // mkostemp writes the name it chose over the X's, so probe then holds the name to unlink.
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.zenitra-journal-XXXXXX"));
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return folderRefusal(errno, folder);
    const FileDescriptor held(fd);
    ::unlink(probe.constData());
    ssize_t written = 0;
    // A full disk can still let an empty file be made, so a byte is written as well.
    do
        written = ::write(fd, "\n", 1);
    while (written < 0 && errno == EINTR);
    // A write of 0 bytes sets no errno, so EIO stands in for it.
    if (written != 1)
        return folderRefusal(written < 0 ? errno : EIO, folder);
    return std::nullopt;
}

[[noreturn]] void refuseFolder(const QString& folder, const FileRefusal& refusal)
{
    QString reason = refusal.reason();
    // The refusal may concern a parent, which the message then names beside the folder asked for.
    if (refusal.where != folder)
        reason = refusal.where + QStringLiteral(": ") + reason;
    throw JournalFolderError(
        QStringLiteral("Günlük klasörü kullanılamıyor: %1: %2").arg(folder, reason));
}

struct FolderCloser
{
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

JournalFile::JournalFile(const QString& folder, std::function<QDate()> systemToday,
                         std::optional<int> keepDays)
    : folder_(folder.isEmpty() ? folder : QDir::cleanPath(QFileInfo(folder).absoluteFilePath())),
      systemToday_(std::move(systemToday)), keepDays_(keepDays)
{
    if (folder_.isEmpty())
        throw JournalFolderError(QStringLiteral("Günlük klasörü kullanılamıyor: klasör adı boş"));
    if (const auto refused = makeFolders(folder_))
        refuseFolder(folder_, *refused);
    if (const auto refused = checkWritable(folder_))
        refuseFolder(folder_, *refused);
    removeOldDays();
}

QString JournalFile::pathOf(QDate day) const
{
    return journalDayPath(folder_, day);
}

void JournalFile::removeOldDays()
{
    if (!keepDays_)
        return;
    const QDate today = systemToday_();
    // The folder is searched once per system date, though append calls this for each row; a file
    // that could not be deleted waits for the next date.
    if (today == removedOn_)
        return;
    removeOldJournalDays(folder_, today, *keepDays_);
    removedOn_ = today;
}

bool JournalFile::append(const JournalRow& row)
{
    removeOldDays();
    const QDate day = row.programClock.date();
    if (!day.isValid())
        return fail(folder_, QStringLiteral("satırın program saati geçersiz"));
    QByteArray lead;
    if (!file_.isOpen() || day != fileDay_) {
        // Closed before the new day is opened: if openDay fails, no row can land in the old day's
        // file, and the next append tries again.
        file_ = FileDescriptor();
        if (!openDay(day, lead))
            return false;
    }
    // Header or line break goes out in the same write as the row, so a file is not left with a
    // header alone between two calls.
    const QByteArray bytes = lead + formatJournalRow(row);
    ssize_t written = 0;
    do
        written = ::write(file_.get(), bytes.constData(), static_cast<size_t>(bytes.size()));
    while (written < 0 && errno == EINTR);
    if (written != bytes.size()) {
        // The reason is taken before the file is closed, since closing can change errno.
        const QString reason = written < 0 ? systemReason(errno)
                                           : QStringLiteral("satırın %1 baytından yalnızca %2 "
                                                            "baytı yazılabildi")
                                                 .arg(bytes.size())
                                                 .arg(written);
        // The next row opens the file again and looks at its last byte: a
        // half row written here then ends with a line break of its own.
        file_ = FileDescriptor();
        return fail(pathOf(day), reason);
    }
    lastError_.clear();
    failing_ = false;
    failureIsNew_ = false;
    return true;
}

bool JournalFile::beginsFile(QDate day) const
{
    if (!day.isValid())
        return false;
    // The open file has had a row from the moment it was opened.
    if (file_.isOpen() && day == fileDay_)
        return false;
    struct stat info = {};
    // A missing or empty file will get a header with its next row; any other stat failure gives
    // false.
    if (::stat(QFile::encodeName(pathOf(day)).constData(), &info) != 0)
        return errno == ENOENT;
    return info.st_size == 0;
}

bool JournalFile::sync()
{
    if (!file_.isOpen())
        return true;
    if (::fdatasync(file_.get()) != 0)
        return fail(pathOf(fileDay_), systemReason(errno));
    if (!folderUnsynced_)
        return true;
    // A file made since the last sync is found after a power cut only
    // through its folder's entry.
    const FileDescriptor folder(
        ::open(QFile::encodeName(folder_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // On failure folderUnsynced_ stays set, so the next sync tries the folder again.
    if (!folder.isOpen() || ::fsync(folder.get()) != 0)
        return fail(folder_, systemReason(errno));
    folderUnsynced_ = false;
    return true;
}

// Opens the day's file for appending and says what must go before the next
// row: the header in a file with nothing in it, a line break after a cut row.
bool JournalFile::openDay(QDate day, QByteArray& lead)
{
    const QString path = pathOf(day);
    // Reading is needed for the look at the last byte below, and O_APPEND puts each write at the
    // file's current end.
    OpenedFile opened = openRegularFile(path, O_RDWR | O_APPEND | O_CREAT, 0666);
    if (!opened)
        return fail(path, opened.refusal.reason());
    struct stat info = {};
    if (::fstat(opened.fd.get(), &info) != 0)
        return fail(path, systemReason(errno));
    if (info.st_size == 0) {
        lead = journalHeader();
        folderUnsynced_ = true;
    } else {
        char last = 0;
        ssize_t got = 0;
        do
            got = ::pread(opened.fd.get(), &last, 1, info.st_size - 1);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return fail(path, systemReason(errno));
        // A file ending in "12:0" gets a line break first, so the cut row stays on its own line;
        // one ending in a line break gets nothing.
        if (got != 1 || last != '\n')
            lead = QByteArray(1, '\n');
    }
    file_ = std::move(opened.fd);
    fileDay_ = day;
    return true;
}

bool JournalFile::fail(const QString& path, const QString& reason)
{
    // Only the first failure in a run is new and sets lastError_; later ones leave that text, even
    // for another reason, until append writes a row.
    failureIsNew_ = !failing_;
    if (failureIsNew_)
        lastError_ = QStringLiteral("Günlük dosyası yazılamıyor: %1: %2").arg(path, reason);
    failing_ = true;
    return false;
}

int removeOldJournalDays(const QString& folder, QDate today, int keepDays)
{
    static const QRegularExpression dayName(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}\\.csv$"));
    const std::unique_ptr<DIR, FolderCloser> dir(::opendir(QFile::encodeName(folder).constData()));
    if (!dir)
        return 0;
    // With today the 10th and keepDays 7, oldestKept is the 3rd: the 2nd's file goes, the 3rd's
    // stays.
    const QDate oldestKept = today.addDays(-keepDays);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!dayName.match(name).hasMatch())
            continue;
        const QDate day = QDate::fromString(name.left(10), QStringLiteral("yyyy-MM-dd"));
        // The pattern lets through names such as month 13, which are no date and stay.
        if (!day.isValid() || day >= oldestKept)
            continue;
        // Looked at where it stands, not through a link: a link's target is
        // none of the journal's business.
        struct stat info = {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        // A file that cannot be deleted is left uncounted, and the search goes on.
        if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) == 0)
            ++removed;
    }
    return removed;
}
