#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>

// Opening a file from the windows' thread must not block it. open() of a FIFO
// waits for a process at its other end, a device may wait for its hardware
// (or do something on open, as a tape rewinds), so these look at what a path
// names before they open it, open it without waiting, and look again at what
// they opened. A file on a hung mount is beyond them: stat() waits too.

// What a path names, as far as opening it goes.
enum class FileKind
{
    Missing, // nothing by that name
    Regular,
    Folder,
    Fifo,
    Socket,
    CharacterDevice,
    BlockDevice,
    Other, // a kind of the system's that has no name here
};

// The kind of a stat() result's st_mode.
FileKind fileKindOf(mode_t mode);

// The kind's name in Turkish, for messages: "adlandırılmış boru (FIFO)",
// "soket", "karakter aygıtı", "blok aygıtı", "klasör", ...
QString fileKindName(FileKind kind);

// Why a path was not opened, or may not be replaced.
struct FileRefusal
{
    // The system's errno, or for a refused kind the one open() would come
    // nearest to: EISDIR for a folder, ENOTDIR for a folder that is none,
    // ENXIO for the other kinds.
    int error = 0;
    // What stands at `where` when its kind was refused; Missing when the
    // system refused (then `error` says why).
    FileKind kind = FileKind::Missing;
    // Whether `where` is the folder a new file was to go to, not the file.
    bool folder = false;
    // The path refused: the one given, or for a new file its folder.
    QString where;

    // In Turkish: "düzenli bir dosya değil (adlandırılmış boru (FIFO))",
    // "klasör değil (düzenli dosya)", else the system's text for `error`.
    QString reason() const;
};

// An open file descriptor, closed when it goes.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Hands the descriptor over; this one holds none after.
    int release();

private:
    int fd_ = -1;
};

// What openRegularFile() gives: an open regular file, or why there is none.
struct OpenedFile
{
    FileDescriptor fd;
    FileRefusal refusal; // when fd is not open

    explicit operator bool() const { return fd.isOpen(); }
};

// Opens `path` with open(2)'s `flags` and `mode`, links followed, if it is a
// regular file; any other kind is refused before it is opened, and once more
// after, should the path have changed in between. A path that is not there
// and that `flags` create is refused unless its folder (the folder of the
// link's target for a dangling symbolic link) is a folder. The descriptor
// closes on exec and does not make a terminal the controlling one.
OpenedFile openRegularFile(const QString& path, int flags, mode_t mode = 0666);

// Whether a new file may be renamed over `path`, links followed: nothing
// when a regular file is there, or nothing is but its folder is a folder;
// else the refusal. Opens nothing.
std::optional<FileRefusal> checkReplaceable(const QString& path);
