// The web interface's key: drawn from getrandom(2) (interrupted and short
// draws gathered, a failing one refused), kept in web-key of the state
// folder for its owner alone, read back only when it is the owner's
// regular file of one key, replaced whole by a renewal, and compared in a
// way that takes no shortcut.

#include "support/ownerfiles.h"
#include "web/apikey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

// The key never turns into text by itself, so that it never lands in a log line.
static_assert(!std::is_convertible_v<ApiKey, QString>);
static_assert(!std::is_convertible_v<ApiKey, QByteArray>);
static_assert(!std::is_convertible_v<ApiKey, QByteArrayView>);
static_assert(!std::is_convertible_v<ApiKey, const char*>);
static_assert(!std::is_constructible_v<QString, ApiKey>);

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef";

// A getrandom() that answers from a script: each step either gives up to
// `most` bytes counting up from the last one given, or fails with `error`.
struct ScriptedRandom
{
    struct Step
    {
        std::size_t most = 0;
        int error = 0;
    };
    QList<Step> steps;
    unsigned char next = 0;

    RandomSource source()
    {
        return [this](void* buffer, std::size_t size) -> ssize_t {
            const Step step = steps.isEmpty() ? Step{size, 0} : steps.takeFirst();
            if (step.error != 0) {
                errno = step.error;
                return -1;
            }
            const std::size_t given = std::min(size, step.most);
            for (std::size_t i = 0; i < given; ++i)
                static_cast<unsigned char*>(buffer)[i] = next++;
            return static_cast<ssize_t>(given);
        };
    }
};

// The names in `folder` besides web-key: a renewal's leftovers.
QStringList strays(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("web-key"));
    return names;
}

} // namespace

Q_DECLARE_METATYPE(QList<ScriptedRandom::Step>)

class TestApiKey : public QObject
{
    Q_OBJECT

private slots:
    void firstStartMakesTheKey();
    void readBack_data();
    void readBack();
    void renewal();
    void renewalRefused();
    void draws_data();
    void draws();
    void matches_data();
    void matches();
};

void TestApiKey::firstStartMakesTheKey()
{
    QTemporaryDir top;
    const QString folder = top.path() + QStringLiteral("/state/zenitra");
    const ApiKeyResult made = loadOrCreateApiKey(folder);
    QVERIFY2(made.key, qPrintable(made.error));
    QCOMPARE(modeOf(folder), mode_t(0700));
    const QString path = folder + QStringLiteral("/web-key");
    QCOMPARE(modeOf(path), mode_t(0600));
    const QByteArray text = contentsOf(path);
    QCOMPARE(text.size(), 33);
    QVERIFY(ApiKey::fromHex(text.first(32)));
    QCOMPARE(text.back(), '\n');
    QCOMPARE(made.key->revealed(), text.first(32));

    // The next start reads the same key and makes nothing new.
    const ApiKeyResult again = loadOrCreateApiKey(folder);
    QVERIFY2(again.key, qPrintable(again.error));
    QCOMPARE(again.key->revealed(), made.key->revealed());
    QCOMPARE(contentsOf(path), text);
    QCOMPARE(strays(folder), QStringList());

    // Two folders, two keys.
    const ApiKeyResult other = loadOrCreateApiKey(top.path() + QStringLiteral("/other"));
    QVERIFY2(other.key, qPrintable(other.error));
    QVERIFY(other.key->revealed() != made.key->revealed());
}

void TestApiKey::readBack_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("refusal"); // empty: read as kKey

    QTest::newRow("as written") << kKey + '\n' << 0600 << QString();
    QTest::newRow("no line break") << kKey << 0400 << QString();
    QTest::newRow("an editor's CRLF and blanks") << "  " + kKey + "\r\n" << 0600 << QString();
    QTest::newRow("readable by the group") << kKey + '\n'
                                           << 0640 << "is open to others (mode 0640)";
    QTest::newRow("readable by all") << kKey + '\n' << 0644 << "is open to others (mode 0644)";
    QTest::newRow("writable by others") << kKey + '\n' << 0602 << "is open to others (mode 0602)";
    QTest::newRow("upper case") << kKey.toUpper() + '\n' << 0600 << "is not a web key";
    QTest::newRow("one character short") << kKey.chopped(1) << 0600 << "is not a web key";
    QTest::newRow("one character long") << kKey + 'a' << 0600 << "is not a web key";
    QTest::newRow("a non-hex character") << kKey.chopped(1) + 'g' << 0600 << "is not a web key";
    QTest::newRow("two keys") << kKey + '\n' + kKey + '\n' << 0600 << "is not a web key";
    QTest::newRow("a NUL in the key")
        << kKey.first(16) + '\0' + kKey.sliced(17) << 0600 << "is not a web key";
    QTest::newRow("empty") << QByteArray() << 0600 << "is not a web key";
    QTest::newRow("a key then much else")
        << kKey + QByteArray(1000, ' ') + 'x' << 0600 << "is not a web key";
}

void TestApiKey::readBack()
{
    QFETCH(QByteArray, contents);
    QFETCH(int, mode);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("web-key"));
    writeFile(path, contents, static_cast<mode_t>(mode));

    const ApiKeyResult result = loadOrCreateApiKey(folder.path());
    if (refusal.isEmpty()) {
        QVERIFY2(result.key, qPrintable(result.error));
        QCOMPARE(result.key->revealed(), kKey);
        return;
    }
    QVERIFY(!result.key);
    QVERIFY2(result.error.startsWith(path + QStringLiteral(": ")), qPrintable(result.error));
    QVERIFY2(result.error.contains(refusal), qPrintable(result.error));
    QVERIFY(!result.error.contains(u'\n'));
    // Never replaced nor mended behind the operator's back.
    QCOMPARE(contentsOf(path), contents);
    QCOMPARE(modeOf(path), static_cast<mode_t>(mode));
}

void TestApiKey::renewal()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("web-key"));
    // A renewal is also the way out of a refused file.
    writeFile(path, kKey + '\n', 0644);
    QVERIFY(!loadOrCreateApiKey(folder.path()).key);

    const ApiKeyResult renewed = renewApiKey(folder.path());
    QVERIFY2(renewed.key, qPrintable(renewed.error));
    QVERIFY(renewed.key->revealed() != kKey);
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(contentsOf(path), renewed.key->revealed().toByteArray() + '\n');
    QCOMPARE(strays(folder.path()), QStringList());
    const ApiKeyResult read = loadOrCreateApiKey(folder.path());
    QVERIFY2(read.key, qPrintable(read.error));
    QCOMPARE(read.key->revealed(), renewed.key->revealed());

    const ApiKeyResult again = renewApiKey(folder.path());
    QVERIFY2(again.key, qPrintable(again.error));
    QVERIFY(again.key->revealed() != renewed.key->revealed());
}

void TestApiKey::renewalRefused()
{
    // A folder where the key goes: nothing renamed over it, nothing left behind.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("web-key"));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("web-key")));
    const ApiKeyResult loaded = loadOrCreateApiKey(folder.path());
    QVERIFY(!loaded.key);
    QVERIFY2(loaded.error.contains(QStringLiteral("is a folder")), qPrintable(loaded.error));
    const ApiKeyResult renewed = renewApiKey(folder.path());
    QVERIFY(!renewed.key);
    QVERIFY2(renewed.error.startsWith(path + QStringLiteral(": cannot be replaced: ")),
             qPrintable(renewed.error));
    QCOMPARE(strays(folder.path()), QStringList());
    QVERIFY(QFileInfo(path).isDir());

    // A link where the key goes is not followed to its target, even a good key.
    QTemporaryDir linked;
    const QString target = linked.filePath(QStringLiteral("elsewhere"));
    writeFile(target, kKey + '\n', 0600);
    const QString link = linked.filePath(QStringLiteral("web-key"));
    QVERIFY(QFile::link(target, link));
    const ApiKeyResult followed = loadOrCreateApiKey(linked.path());
    QVERIFY(!followed.key);
    QVERIFY2(followed.error.contains(QStringLiteral("is a symbolic link")),
             qPrintable(followed.error));

    // A state folder that is a file.
    QTemporaryDir top;
    const QString notFolder = top.filePath(QStringLiteral("zenitra"));
    writeFile(notFolder, "x", 0600);
    const ApiKeyResult inFile = loadOrCreateApiKey(notFolder);
    QVERIFY(!inFile.key);
    QVERIFY2(inFile.error.startsWith(notFolder + QStringLiteral(": is not a folder")),
             qPrintable(inFile.error));
}

void TestApiKey::draws_data()
{
    using Step = ScriptedRandom::Step;
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("refusal"); // empty: the key is bytes 00 to 0f

    QTest::newRow("one draw") << QList<Step>{} << QString();
    QTest::newRow("interrupted, then short draws")
        << QList<Step>{{0, EINTR}, {3, 0}, {0, EINTR}, {5, 0}, {1, 0}} << QString();
    QTest::newRow("no getrandom") << QList<Step>{{3, 0}, {0, ENOSYS}}
                                  << QString::fromLocal8Bit(std::strerror(ENOSYS));
    QTest::newRow("nothing given")
        << QList<Step>{{0, 0}} << QString::fromLocal8Bit(std::strerror(EIO));
}

void TestApiKey::draws()
{
    QFETCH(QList<ScriptedRandom::Step>, steps);
    QFETCH(QString, refusal);
    QTemporaryDir folder;
    ScriptedRandom random{steps};
    const ApiKeyResult result = loadOrCreateApiKey(folder.path(), random.source());
    if (refusal.isEmpty()) {
        QVERIFY2(result.key, qPrintable(result.error));
        QCOMPARE(result.key->revealed(), "000102030405060708090a0b0c0d0e0f");
        return;
    }
    QVERIFY(!result.key);
    QCOMPARE(result.error, QStringLiteral("cannot draw a web key: getrandom: ") + refusal);
    // No file, so that the next start draws again rather than refusing a broken one.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestApiKey::matches_data()
{
    QTest::addColumn<QByteArray>("offered");
    QTest::addColumn<bool>("matches");

    QTest::newRow("the key") << kKey << true;
    QTest::newRow("the first character") << "1" + kKey.sliced(1) << false;
    QTest::newRow("the last character") << kKey.chopped(1) + "e" << false;
    QTest::newRow("a middle character") << kKey.first(16) + "1" + kKey.sliced(17) << false;
    QTest::newRow("a character short") << kKey.chopped(1) << false;
    QTest::newRow("a character more") << kKey + "0" << false;
    QTest::newRow("a NUL more") << kKey + QByteArray(1, '\0') << false;
    QTest::newRow("the key twice") << kKey + kKey << false;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("upper case") << kKey.toUpper() << false;
}

void TestApiKey::matches()
{
    QFETCH(QByteArray, offered);
    QFETCH(bool, matches);
    const auto key = ApiKey::fromHex(kKey);
    QVERIFY(key);
    QCOMPARE(keyMatches(*key, offered), matches);
}

QTEST_GUILESS_MAIN(TestApiKey)
#include "tst_apikey.moc"
