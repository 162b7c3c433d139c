/*
 * Drives JournalFile against real files in temporary folders and compares the bytes on disk with
 * what the row and header formatters give. Most tests set up a folder or day file, append rows
 * built by rowAt, then check the file, the last error and whether the failure counts as new. The
 * system date comes from a Today object that a test can move, while the day file is chosen by the
 * date inside the row. The program has a second role: started with a special argument it appends
 * rows without end, and the kill test runs it that way as a child process. Qt Test calls
 * initTestCase first, and the tests that limit the file size depend on the signal setting made
 * there.
 */
#include "journal/journalfile.h"

#include "support/fifopartner.h"
#include "support/journalrows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <utility>

namespace {

using namespace std::chrono_literals;

// Runs the test program as a child that appends rows until it is killed.
constexpr char kAppendRows[] = "--append-rows";

// Gives an empty array when the file cannot be opened, so a missing file and an empty one look the
// same to the caller.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held, since WriteOnly alone truncates. The bytes are flushed when the
// QFile goes out of scope, so a journal opened afterwards sees them. A failed check marks the
// running test as failed but leaves just this helper; the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The lines of a file without their line breaks; a last line without one
// counts too.
QList<QByteArray> linesOf(QByteArray bytes)
{
    // Without this, split would add an empty last line: "a\nb\n" gives two lines here, not three.
    // One break is taken off, so an empty line before it still counts.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    // Splitting an empty array would give one empty line rather than none.
    if (bytes.isEmpty())
        return {};
    return bytes.split('\n');
}

// What a reader makes of a file: its rows, and how many lines are neither
// a row nor the header.
struct ReadBack
{
    QList<JournalRow> rows;
    int damaged = 0;
};

ReadBack readBack(const QByteArray& bytes)
{
    ReadBack back;
    for (const QByteArray& line : linesOf(bytes)) {
        // The header is compared with its line break put back, because linesOf took it off. A
        // header is accepted wherever it stands, so this count alone would not reveal a second
        // one; the tests compare the whole contents for that.
        if (const auto row = parseJournalRow(line))
            back.rows.append(*row);
        else if (line + '\n' != journalHeader())
            ++back.damaged;
    }
    return back;
}

// The system clock's date as the test sets it.
struct Today
{
    QDate date = summerDay();
    // The returned function reads the date anew at each call, so a test moves the journal's clock
    // by assigning to date. It holds a pointer to this object, which must therefore outlive the
    // journal and stay where it is; the tests declare it before the journal.
    std::function<QDate()> clock()
    {
        return [this] { return date; };
    }
};

// Gives the reason the messages are expected to end with. The text of strerror follows the process
// locale, hence the local 8-bit conversion.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Sets the largest file this process may write, and puts the old limit back.
class FileSizeLimit
{
public:
    // Lowers the soft limit and keeps the hard one, so an unprivileged process can raise it again
    // afterwards. The limit holds for the whole process, not for one file. A failure does not
    // throw; callers ask isSet() before they rely on it.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { lift(); }
    // A copy would put the old limit back a second time, perhaps while another limit is in force.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return set_; }
    // Does nothing if the limit was never set or is already lifted, so calling it before the
    // destructor runs is harmless.
    void lift()
    {
        if (set_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        set_ = false;
    }

private:
    rlimit saved_ = {};
    bool set_ = false;
};

// The child: rows of many lengths, some of several pages (which the kernel
// may cut short when the kill comes while it copies them), as fast as it can.
int appendRowsUntilKilled(const QString& folder)
{
    // Without a number of days to keep, the journal removes no old files, so the child does
    // nothing but append.
    JournalFile journal(
        folder, [] { return QDate::currentDate(); }, std::nullopt);
    // 20 characters repeated 600 times make 12000, as many as the largest cut below can ask for.
    // The non-ASCII letters make the text longer in bytes than in characters.
    const QString longText = QStringLiteral("çok uzun bir ileti, ").repeated(600);
    const QDateTime start(summerDay(), QTime(6, 0), Qt::LocalTime);
    for (int i = 0;; ++i) {
        // The time wraps after 100 seconds, so the rows stay between 06:00:00 and 06:01:40 of one
        // day and go to one file however long the child lives. The steps of 0.125 are exact in
        // binary. The events are Report and Sample, never ProgramStart, which the kill test keeps
        // for its own marker rows.
        JournalRow row = rowAt(start.addMSecs(i % 100000), i % 1000 * 0.125,
                               i % 2 ? JournalEvent::Report : JournalEvent::Sample);
        // Every seventh row carries a text, with a length that grows with i: none at 0, 7
        // characters at 7, 11998 at 11998, then it wraps.
        if (i % 7 == 0)
            row.text = longText.left(i % 12000);
        journal.append(row);
    }
}

} // namespace

class TestJournalFile : public QObject
{
    Q_OBJECT

    enum FolderCase
    {
        FileInItsPlace,
        FifoInItsPlace,
        UnderAFile,
        FolderWithoutWriting,
        MissingInFolderWithoutWriting,
    };
    enum DayFileCase
    {
        FifoDay,
        FolderDay,
    };

private slots:
    void initTestCase();
    void rowsFollowWhatTheFileHolds_data();
    void rowsFollowWhatTheFileHolds();
    void rowsGoToTheirProgramDay();
    void folderRefused_data();
    void folderRefused();
    void dayFileOfAnotherKindIsRefused_data();
    void dayFileOfAnotherKindIsRefused();
    void failedWritesAreOneSpell();
    void onlyOldDayFilesAreRemoved();
    void oldDaysGoAtStartAndWhenTheDateChanges();
    void simulatedClockRemovesNothing();
    void killLosesAtMostTheRowBeingWritten();
};

void TestJournalFile::initTestCase()
{
    // As the program does: a file grown past its limit is an error, not a kill.
    std::signal(SIGXFSZ, SIG_IGN);
}

void TestJournalFile::rowsFollowWhatTheFileHolds_data()
{
    // The lead is what the journal must write between the old bytes and its first new row: the
    // header in an empty or missing file, nothing after a whole line, one line break after an
    // unfinished one. The damaged column counts the lines that stay unreadable afterwards.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<int>("damaged");

    const QByteArray earlier = formatJournalRow(rowAt(QTime(5, 0), 24.0));
    QTest::newRow("no file, no folders") << false << QByteArray() << journalHeader() << 0;
    QTest::newRow("an empty file") << true << QByteArray() << journalHeader() << 0;
    QTest::newRow("whole rows") << true << journalHeader() + earlier << QByteArray() << 0;
    QTest::newRow("a row cut short")
        << true << journalHeader() + earlier + earlier.left(40) << QByteArray("\n") << 1;
    // Just the line break is missing here, so the one the journal adds makes the row whole again
    // and nothing counts as damaged.
    QTest::newRow("a row cut before its line break")
        << true << journalHeader() + earlier.chopped(1) << QByteArray("\n") << 0;
    // A cut header is not written again: its 12 bytes become a line of their own, which is the one
    // damaged line.
    QTest::newRow("a cut header") << true << journalHeader().left(12) << QByteArray("\n") << 1;
}

void TestJournalFile::rowsFollowWhatTheFileHolds()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, lead);
    QFETCH(int, damaged);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    // None of these folders exists in the first case, so the journal has to make the whole chain
    // itself.
    const QString folder = scratch.filePath(QStringLiteral("state/zenitra/journal"));
    const QString path = folder + QStringLiteral("/2026-06-21.csv");
    if (exists) {
        QVERIFY(QDir().mkpath(folder));
        writeFile(path, before);
    }
    const QList<JournalRow> rows{rowAt(QTime(6, 0), 24.0),
                                 rowAt(QTime(6, 1), 25.5, JournalEvent::AutomaticStart),
                                 rowAt(QTime(6, 2), 26.0)};
    Today today;
    {
        JournalFile journal(folder, today.clock(), 400);
        QCOMPARE(journal.pathOf(summerDay()), path);
        QVERIFY(journal.append(rows[0]));
        QVERIFY(journal.append(rows[1]));
        QVERIFY(journal.lastError().isEmpty());
    }
    // With no file, before is empty and the lead is the header, so the same sum describes all the
    // cases.
    const QByteArray written =
        before + lead + formatJournalRow(rows[0]) + formatJournalRow(rows[1]);
    QCOMPARE(contents(path), written);

    // Started again the same day: no second header.
    {
        JournalFile journal(folder, today.clock(), 400);
        QVERIFY(journal.append(rows[2]));
    }
    QCOMPARE(contents(path), written + formatJournalRow(rows[2]));

    const ReadBack back = readBack(contents(path));
    QCOMPARE(back.damaged, damaged);
    // Some cases begin with an earlier row that also reads back, so the last three are compared.
    QCOMPARE(back.rows.mid(back.rows.size() - 3), rows);
}

void TestJournalFile::rowsGoToTheirProgramDay()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QDate first = summerDay();
    const QDate second = first.addDays(1);
    // This row and the next are half a second apart on either side of midnight and must land in
    // two files. The system clock stays on the first day throughout, so the row's own date must
    // decide.
    const JournalRow late = rowAt(QDateTime(first, QTime(23, 59, 59, 750), Qt::LocalTime), 156.0);
    const JournalRow past = rowAt(QDateTime(second, QTime(0, 0, 0, 250), Qt::LocalTime), 156.0);
    const JournalRow later =
        rowAt(QDateTime(second, QTime(0, 1), Qt::LocalTime), 24.0, JournalEvent::NightReturn);
    // A program clock set back writes to its day's file again.
    const JournalRow back =
        rowAt(QDateTime(first, QTime(23, 0), Qt::LocalTime), 150.0, JournalEvent::ManualStart);

    Today today;
    JournalFile journal(scratch.path(), today.clock(), 400);
    // Whether each row begins its day's file: the day set back to has its rows already.
    const std::pair<JournalRow, bool> rows[] = {
        {late, true}, {past, true}, {later, false}, {back, false}};
    for (const auto& [row, begins] : rows) {
        // Has to be asked before the append, which puts a header and a row into the file and so
        // changes the answer.
        QCOMPARE(journal.beginsFile(row.programClock.date()), begins);
        QVERIFY(journal.append(row));
    }
    // An empty file left behind begins its day too: it gets the header.
    const QDate third = second.addDays(1);
    writeFile(journal.pathOf(third), {});
    QVERIFY(journal.beginsFile(third));

    // The row from 23:00 stands after the one from 23:59:59.750: rows keep the order of the calls
    // and are not sorted by time.
    QCOMPARE(contents(journal.pathOf(first)),
             journalHeader() + formatJournalRow(late) + formatJournalRow(back));
    QCOMPARE(contents(journal.pathOf(second)),
             journalHeader() + formatJournalRow(past) + formatJournalRow(later));
    QCOMPARE(journal.pathOf(second), scratch.filePath(QStringLiteral("2026-06-22.csv")));
}

void TestJournalFile::folderRefused_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("folder");
    // The part of the message after the journal path. In the last case it holds a %1, filled in by
    // the test once the temporary folder's name is known.
    QTest::addColumn<QString>("reason");

    QTest::newRow("a file in its place") << int(FileInItsPlace) << QStringLiteral("journal")
                                         << QStringLiteral("klasör değil (düzenli dosya)");
    QTest::newRow("a FIFO in its place")
        << int(FifoInItsPlace) << QStringLiteral("journal")
        << QStringLiteral("klasör değil (adlandırılmış boru (FIFO))");
    QTest::newRow("under a file") << int(UnderAFile) << QStringLiteral("notes/journal/days")
                                  << systemReason(ENOTDIR);
    QTest::newRow("no writing in it")
        << int(FolderWithoutWriting) << QStringLiteral("journal") << systemReason(EACCES);
    // The folder that could not be made is named too.
    QTest::newRow("missing in a folder without writing")
        << int(MissingInFolderWithoutWriting) << QStringLiteral("locked/zenitra/journal")
        << QStringLiteral("%1: ") + systemReason(EACCES);
}

void TestJournalFile::folderRefused()
{
    QFETCH(int, setup);
    QFETCH(QString, folder);
    QFETCH(QString, reason);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(folder);
    // The folder that loses its write permission: the journal folder itself in one case, a parent
    // two levels up in the other. The remaining cases never create it.
    const QString locked =
        setup == FolderWithoutWriting ? path : scratch.filePath(QStringLiteral("locked"));
    // The first missing level is the one that cannot be made, so the message names locked/zenitra
    // and not the full locked/zenitra/journal.
    if (setup == MissingInFolderWithoutWriting)
        reason = reason.arg(scratch.filePath(QStringLiteral("locked/zenitra")));
    switch (setup) {
    case FileInItsPlace:
        writeFile(path, "not a folder\n");
        break;
    case FifoInItsPlace:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case UnderAFile:
        writeFile(scratch.filePath(QStringLiteral("notes")), "not a folder\n");
        break;
    case FolderWithoutWriting:
    case MissingInFolderWithoutWriting: {
        // Permission bits do not hold root back, so the refusal could not be provoked.
        if (::geteuid() == 0)
            QSKIP("root writes in any folder");
        QVERIFY(QDir().mkpath(locked));
        // Read and execute still let the owner list and enter the folder, so what fails is
        // creating something in it.
        QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
        break;
    }
    }

    Today today;
    try {
        JournalFile journal(path, today.clock(), 400);
        QFAIL("the folder was taken");
    } catch (const JournalFolderError& error) {
        // Both places are filled by a single arg call, so a percent sign in the path cannot be
        // taken for a place marker.
        QCOMPARE(error.text(),
                 QStringLiteral("Günlük klasörü kullanılamıyor: %1: %2").arg(path, reason));
    }
    // Gives the owner write permission back before the temporary folder is cleaned up. Where the
    // folder was never made the call fails, and its result is ignored on purpose.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestJournalFile::dayFileOfAnotherKindIsRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a FIFO") << int(FifoDay)
                            << QStringLiteral(
                                   "düzenli bir dosya değil (adlandırılmış boru (FIFO))");
    QTest::newRow("a folder") << int(FolderDay)
                              << QStringLiteral("düzenli bir dosya değil (klasör)");
}

void TestJournalFile::dayFileOfAnotherKindIsRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, reason);

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    Today today;
    // The journal opens while the folder is still fine, so the refusal has to come from append,
    // and the same object must recover later.
    JournalFile journal(scratch.path(), today.clock(), 400);
    const QString path = journal.pathOf(summerDay());
    const QByteArray name = QFile::encodeName(path);
    const QString message = QStringLiteral("Günlük dosyası yazılamıyor: %1: %2").arg(path, reason);
    {
        if (kind == FifoDay)
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(path));
        // A reader at the FIFO's other end: a journal that opened it would
        // write its row there instead of hanging the test.
        std::optional<FifoPartner> partner;
        if (kind == FifoDay) {
            partner.emplace(path, FifoPartner::Reader);
            QVERIFY(partner->ready());
        }
        QVERIFY(!journal.append(rowAt(QTime(6, 0), 24.0)));
        QCOMPARE(journal.lastError(), message);
        QVERIFY(journal.failureIsNew());
        // The second refusal repeats the message but is no longer new, which lets a caller report
        // a lasting fault once.
        QVERIFY(!journal.append(rowAt(QTime(6, 1), 24.0)));
        QCOMPARE(journal.lastError(), message);
        QVERIFY(!journal.failureIsNew());
    }
    // The C function removes a FIFO as well as an empty folder, so it serves both cases. It would
    // fail on a folder in which something had been written.
    QCOMPARE(::remove(name.constData()), 0);

    const JournalRow row = rowAt(QTime(6, 2), 24.0);
    // No restart is needed: the next append makes a regular file with a header. The two refused
    // rows are not kept for later, as the contents show.
    QVERIFY(journal.append(row));
    QVERIFY(journal.lastError().isEmpty());
    QVERIFY(!journal.failureIsNew());
    QCOMPARE(contents(path), journalHeader() + formatJournalRow(row));
}

void TestJournalFile::failedWritesAreOneSpell()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    Today today;
    JournalFile journal(scratch.path(), today.clock(), 400);
    const QString path = journal.pathOf(summerDay());
    QList<JournalRow> rows;
    for (int minute = 0; minute < 6; ++minute)
        rows.append(rowAt(QTime(12, minute), 90.0 + minute));
    const QByteArray whole = formatJournalRow(rows[1]);

    QVERIFY(journal.append(rows[0]));
    const QByteArray before = contents(path);
    {
        // Room for half a row: the kernel writes that much and no more.
        FileSizeLimit limit(static_cast<rlim_t>(before.size() + whole.size() / 2));
        QVERIFY(limit.isSet());
        QVERIFY(!journal.append(rows[1]));
        QVERIFY(journal.failureIsNew());
        const QString first = journal.lastError();
        QVERIFY2(first.startsWith(QStringLiteral("Günlük dosyası yazılamıyor: %1: ").arg(path)),
                 qPrintable(first));
        // The file is full now: the next row gets EFBIG, in the same spell.
        QVERIFY(!journal.append(rows[2]));
        QVERIFY(!journal.failureIsNew());
        // The text of the first failure stays for the whole spell, even though the second write
        // fails for its own reason.
        QCOMPARE(journal.lastError(), first);
    }
    // The block has ended and the old limit is back, so this append succeeds and closes the spell.
    // Rows 1 and 2 are lost for good.
    QVERIFY(journal.append(rows[3]));
    QVERIFY(journal.lastError().isEmpty());
    QVERIFY(!journal.failureIsNew());
    QVERIFY(journal.append(rows[4]));

    // The half row ends with a line break of its own: one damaged row.
    const QByteArray after = before + whole.left(whole.size() / 2) + '\n' +
                             formatJournalRow(rows[3]) + formatJournalRow(rows[4]);
    QCOMPARE(contents(path), after);
    const ReadBack back = readBack(after);
    QCOMPARE(back.damaged, 1);
    QCOMPARE(back.rows, (QList<JournalRow>{rows[0], rows[3], rows[4]}));

    // A later failure begins a spell of its own.
    {
        // The limit equals the present size, so not one byte fits. The write fails outright with
        // EFBIG, which is why the full message can be compared here and the file must stay
        // unchanged.
        FileSizeLimit limit(static_cast<rlim_t>(after.size()));
        QVERIFY(limit.isSet());
        QVERIFY(!journal.append(rows[5]));
        QVERIFY(journal.failureIsNew());
        QCOMPARE(
            journal.lastError(),
            QStringLiteral("Günlük dosyası yazılamıyor: %1: %2").arg(path, systemReason(EFBIG)));
    }
    QCOMPARE(contents(path), after);
}

void TestJournalFile::onlyOldDayFilesAreRemoved()
{
    enum Kind
    {
        File,
        Folder,
        Link,
        Fifo,
        InSubfolder,
    };
    // The entries that stay despite an early date each miss one condition: a month without its
    // zero, a day that does not exist, a suffix in capitals, extra characters around the name, or
    // something other than a regular file directly in the folder.
    struct Entry
    {
        const char* name;
        Kind kind;
        bool stays;
    };
    // Today is 2026-03-15 and 30 days are kept: 2026-02-13 is the oldest kept.
    const Entry entries[] = {
        {"2026-03-15.csv", File, true},
        {"2026-02-13.csv", File, true},
        {"2026-02-12.csv", File, false},
        {"2025-03-15.csv", File, false},
        {"1999-12-31.csv", File, false},
        {"2026-04-01.csv", File, true}, // a clock that ran ahead
        {"2026-1-01.csv", File, true},
        {"2026-02-30.csv", File, true},
        {"2026-01-01.CSV", File, true},
        {"notes.csv", File, true},
        {"2026-01-01.csv.bak", File, true},
        {"x2026-01-01.csv", File, true},
        {"2025-12-01.csv", Folder, true},
        {"2025-12-02.csv", Link, true},
        {"2025-12-03.csv", Fifo, true},
        {"old/2025-12-04.csv", InSubfolder, true},
    };

    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString folder = scratch.filePath(QStringLiteral("journal"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/old")));
    // The link in the journal folder points here. Neither the link nor this file may go, though
    // both bear the name of an old day.
    const QString outside = scratch.filePath(QStringLiteral("2025-12-02.csv"));
    writeFile(outside, "kept\n");
    int old = 0;
    for (const Entry& entry : entries) {
        const QString path = folder + u'/' + QLatin1String(entry.name);
        switch (entry.kind) {
        case File:
        case InSubfolder:
            writeFile(path, journalHeader());
            break;
        case Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        case Link:
            QVERIFY(QFile::link(outside, path));
            break;
        case Fifo:
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        }
        old += entry.stays ? 0 : 1;
    }

    // The return value is the number of files removed, three with these entries.
    QCOMPARE(removeOldJournalDays(folder, QDate(2026, 3, 15), 30), old);
    for (const Entry& entry : entries) {
        const QFileInfo info(folder + u'/' + QLatin1String(entry.name));
        // For a link, exists() looks at its target, so isSymLink() is asked too: a link left
        // without a target still counts as present.
        QVERIFY2(info.exists() || info.isSymLink() ? entry.stays : !entry.stays, entry.name);
    }
    QCOMPARE(contents(outside), QByteArray("kept\n"));
}

void TestJournalFile::oldDaysGoAtStartAndWhenTheDateChanges()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const auto day = [&](QDate date) {
        return scratch.filePath(date.toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral(".csv"));
    };
    Today today;
    // From 2026-06-21 this is 2026-05-22, the oldest day kept. The day before it must go when the
    // journal is constructed.
    const QDate edge = today.date.addDays(-30);
    writeFile(day(edge.addDays(-1)), journalHeader());
    writeFile(day(edge), journalHeader());

    JournalFile journal(scratch.path(), today.clock(), 30);
    QVERIFY(!QFile::exists(day(edge.addDays(-1))));
    QVERIFY(QFile::exists(day(edge)));

    QVERIFY(journal.append(rowAt(QTime(23, 59), 150.0)));
    QVERIFY(QFile::exists(day(edge)));
    // Past midnight of the system clock the edge day is one day too old.
    today.date = today.date.addDays(1);
    // The row still belongs to 2026-06-21, so it is the system date, now 2026-06-22, that sets off
    // the removal. The oldest day kept becomes 2026-05-23.
    QVERIFY(journal.append(rowAt(QTime(23, 59, 30), 150.0)));
    QVERIFY(!QFile::exists(day(edge)));
    QVERIFY(QFile::exists(journal.pathOf(summerDay())));
}

void TestJournalFile::simulatedClockRemovesNothing()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString ancient = scratch.filePath(QStringLiteral("1990-01-01.csv"));
    writeFile(ancient, journalHeader());
    Today today;
    // Passing no number of days turns the removal off both at the start and at the change of date
    // below, even for a file from 1990.
    JournalFile journal(scratch.path(), today.clock(), std::nullopt);
    QVERIFY(journal.append(rowAt(QTime(12, 0), 90.0)));
    today.date = today.date.addDays(1);
    QVERIFY(journal.append(rowAt(QTime(12, 1), 90.0)));
    QVERIFY(QFile::exists(ancient));
}

void TestJournalFile::killLosesAtMostTheRowBeingWritten()
{
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString path = scratch.filePath(QStringLiteral("2026-06-21.csv"));
    constexpr int kKills = 5;
    qsizetype checked = 0; // the bytes found whole so far
    QList<JournalRow> markers;
    for (int kill = 0; kill < kKills; ++kill) {
        // If a check below returns early, the destructor of QProcess kills the child, which would
        // otherwise write on without end.
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kAppendRows), scratch.path()});
        QVERIFY(child.waitForStarted());
        // Waits until the child has really added rows in this round; process start alone would not
        // show that. A new QFileInfo is made for each try, so no stored size is reused.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > checked + 4096, 30000);
        // The wait grows from 200 to 252 ms over the five rounds, so that the kills fall at
        // different points of the child's work.
        std::this_thread::sleep_for(200ms + kill * 13ms);
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished());
        // Shows that the kill ended the child, not an exit of its own.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Every line the child wrote is whole but perhaps its last.
        const QByteArray killed = contents(path);
        // Earlier rounds end with a marker row and its line break, so this offset falls at the
        // start of a line.
        const QList<QByteArray> lines = linesOf(killed.mid(checked));
        QVERIFY(!lines.isEmpty());
        // Without a final line break the last line may be cut anywhere and is left unchecked; with
        // one it must be whole too.
        const qsizetype whole = killed.endsWith('\n') ? lines.size() : lines.size() - 1;
        for (qsizetype i = 0; i < whole; ++i) {
            // A header is allowed just once, as the first line of the first round. In later rounds
            // it would fail as a row, which shows that a restart adds none.
            const bool header = checked == 0 && i == 0;
            QVERIFY2(header ? lines[i] + '\n' == journalHeader()
                            : parseJournalRow(lines[i]).has_value(),
                     qPrintable(QStringLiteral("line %1 after a kill").arg(i)));
        }

        // Started again, the journal ends a cut row before its own.
        const JournalRow marker = rowAt(QTime(23, 0, kill), 24.0, JournalEvent::ProgramStart);
        markers.append(marker);
        {
            JournalFile journal(
                scratch.path(), [] { return QDate::currentDate(); }, std::nullopt);
            QVERIFY(journal.append(marker));
        }
        const QByteArray reopened = contents(path);
        // Nothing already in the file may change: the journal adds a line break if the last line
        // lacks one, then the marker.
        QCOMPARE(reopened, killed + (killed.endsWith('\n') ? QByteArray() : QByteArray("\n")) +
                               formatJournalRow(marker));
        checked = reopened.size();
    }

    // Only a line right before a restart may be damaged.
    const QList<QByteArray> lines = linesOf(contents(path));
    QList<JournalRow> found;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const std::optional<JournalRow> row = parseJournalRow(lines[i]);
        if (!row) {
            // A damaged line cannot be the last, since the final round ended with a marker.
            QVERIFY(i + 1 < lines.size());
            const auto next = parseJournalRow(lines[i + 1]);
            QVERIFY2(next && next->event == JournalEvent::ProgramStart,
                     qPrintable(QStringLiteral("damaged line %1").arg(i)));
        } else if (row->event == JournalEvent::ProgramStart) {
            found.append(*row);
        }
    }
    // Equality shows that the markers survived the later kills, in order and without repeats.
    QCOMPARE(found, markers);
}

int main(int argc, char* argv[])
{
    // The child branch comes before the application object and the tests, so the child does
    // nothing but append. With the program name, the two arguments from the kill test make argc 3.
    if (argc == 3 && std::strcmp(argv[1], kAppendRows) == 0)
        return appendRowsUntilKilled(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestJournalFile test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journalfile.moc"
