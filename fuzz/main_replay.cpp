// fuzz_<target>_replay [--generated N] [--dict FILE] [SEED_FOLDER_OR_FILE...]:
// a fuzz target without libFuzzer, for the ordinary build's tests. Feeds every
// seed file, then N generated inputs (5000 unless told), the same on every
// run: random bytes heavy in the dictionary's tokens and in bytes that break
// parsers (line breaks, NUL, Turkish letters, bytes above 0x7F), and seeds
// cut, spliced and changed byte by byte. The dictionary is the one the
// libFuzzer run takes (-dict=FILE), so both try the same words. A failing
// input aborts with its first bytes on stderr.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>

// Defined by the fuzz target linked with this main. The C linkage has to match the target's, which
// is also the name libFuzzer calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kDefaultGenerated = 5000;
// Changing this number changes every generated input, so a failure seen before may not come up
// again.
constexpr std::uint32_t kSeed = 1254;

// Exits with 2, as unreadable files and bad dictionary lines do, which tells a wrong call from the
// abort of a failing input.
[[noreturn]] void usage(const char* why)
{
    std::fprintf(stderr,
                 "fuzz replay: %s\n"
                 "usage: fuzz_<target>_replay [--generated N] [--dict FILE] [SEEDS...]\n",
                 why);
    std::exit(2);
}

// A file that cannot be opened ends the whole run, so a mistyped path cannot pass as a run with
// fewer seeds.
QByteArray readAll(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz replay: cannot read %s\n", qPrintable(name));
        std::exit(2);
    }
    return file.readAll();
}

// The target's return value is not looked at, since a failing input aborts inside the call.
void feed(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                           static_cast<std::size_t>(input.size()));
}

QList<QByteArray> seedsFrom(const QString& argument)
{
    QStringList files;
    if (QFileInfo(argument).isDir()) {
        for (QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files += it.next();
        // A directory is listed in no fixed order. Inputs picks seeds by index, so without the
        // sort the generated inputs could differ between machines.
        files.sort();
    } else {
        // A path that does not exist lands here too and is reported by readAll.
        files += argument;
    }
    QList<QByteArray> seeds;
    for (const QString& name : files)
        seeds += readAll(name);
    return seeds;
}

std::optional<int> hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return std::nullopt;
}

// One token of a libFuzzer dictionary line, `name="text"` or `"text"`, with
// \\, \" and \xNN escapes; nullopt for a blank line or a comment.
std::optional<QByteArray> dictionaryToken(const QByteArray& line, qsizetype lineNumber)
{
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return std::nullopt;
    const qsizetype open = trimmed.indexOf('"');
    // The last condition catches a line whose only quote is its final character, where opening and
    // closing quote would be the same.
    if (open < 0 || !trimmed.endsWith('"') || open == trimmed.size() - 1) {
        std::fprintf(stderr, "fuzz replay: dictionary line %lld is not \"text\"\n",
                     static_cast<long long>(lineNumber));
        std::exit(2);
    }
    // For kw="ab" the size is 7 and the opening quote is at 3, so 7 - 3 - 2 = 2 characters are
    // taken from index 4.
    const QByteArray quoted = trimmed.mid(open + 1, trimmed.size() - open - 2);
    QByteArray token;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        // A backslash with nothing after it is kept as a plain character.
        if (quoted.at(i) != '\\' || i + 1 == quoted.size()) {
            token += quoted.at(i);
            continue;
        }
        const char escaped = quoted.at(++i);
        if (escaped != 'x') {
            token += escaped;
            continue;
        }
        // Here i stands on the 'x', so both digits must lie at i + 1 and i + 2 within the quotes.
        // The low digit is read only if the high one was valid, which also means that this bound
        // held.
        const std::optional<int> high =
            i + 2 < quoted.size() ? hexValue(quoted.at(i + 1)) : std::nullopt;
        const std::optional<int> low = high ? hexValue(quoted.at(i + 2)) : std::nullopt;
        if (!high || !low) {
            std::fprintf(stderr, "fuzz replay: dictionary line %lld has a bad \\x escape\n",
                         static_cast<long long>(lineNumber));
            std::exit(2);
        }
        // "\xC7" gives 12 * 16 + 7 = 199, the byte 0xC7. The step by 2 skips the digits, and the
        // loop's own step moves past them.
        token += static_cast<char>(*high * 16 + *low);
        i += 2;
    }
    return token;
}

QList<QByteArray> dictionaryFrom(const QString& name)
{
    QList<QByteArray> tokens;
    const QList<QByteArray> lines = readAll(name).split('\n');
    // Lines are counted from 1 for the messages. A '\r' left by the split is trimmed in
    // dictionaryToken.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const std::optional<QByteArray> token = dictionaryToken(lines.at(i), i + 1))
            tokens += *token;
    }
    return tokens;
}

// Inputs made from a fixed seed, so that a failure shows again on the next run.
class Inputs
{
public:
    Inputs(QList<QByteArray> seeds, QList<QByteArray> tokens)
        : seeds_(std::move(seeds)), tokens_(std::move(tokens))
    {
    }

    // One input in three is random, or each one if there are no seeds; the others are a seed with
    // one to six changes. Testing for no seeds first keeps below from dividing by zero and change
    // from being reached without a seed to splice.
    QByteArray next()
    {
        if (seeds_.isEmpty() || below(3) == 0)
            return randomBytes(below(8) == 0 ? 4096 : 80);
        // A copy, so the changes leave the stored seed as it was for later picks.
        QByteArray input = seeds_.at(below(seeds_.size()));
        for (int changes = 1 + below(6); changes > 0; --changes)
            change(input);
        return input;
    }

private:
    // Gives 0 to n - 1; n must be above 0. Each call advances the generator, so adding, dropping
    // or reordering calls changes all later inputs. Two calls among the arguments of one function
    // would leave their order to the compiler.
    std::uint32_t below(qsizetype n) { return static_cast<std::uint32_t>(random_() % n); }

    // A byte that breaks parsers more often than most.
    char interestingByte()
    {
        static constexpr char bytes[] = {'\r',   '\n',   '\0',   ' ',    '\t',   '\x81', '\x8D',
                                         '\x8F', '\x9D', '\xC7', '\xD0', '\xDD', '\xDE', '\xE7',
                                         '\xF0', '\xFD', '\xFE', '\x80', '\xFF', 'A',    '3',
                                         ',',    '.',    '-',    '+',    '=',    'e',    ':'};
        if (below(3) == 0)
            return static_cast<char>(below(256));
        // sizeof is the number of entries because each is one char, and a braced list adds no
        // closing NUL.
        return bytes[below(sizeof bytes)];
    }

    QByteArray piece()
    {
        if (!tokens_.isEmpty() && below(2) == 0)
            return tokens_.at(below(tokens_.size()));
        return QByteArray(1, interestingByte());
    }

    QByteArray randomBytes(qsizetype longest)
    {
        QByteArray bytes;
        // The target size is drawn once and may be 0. The last piece is not cut, so a token can
        // carry the result past longest: 79 bytes and a token of 10 give 89.
        for (qsizetype size = below(longest + 1); bytes.size() < size;)
            bytes += piece();
        return bytes;
    }

    void change(QByteArray& input)
    {
        // May equal the size, which means the end: inserting there appends, while overwriting has
        // to be skipped. An empty input thus has the one position 0.
        const qsizetype at = below(input.size() + 1);
        switch (below(5)) {
        case 0:
            input.insert(at, interestingByte());
            break;
        case 1:
            if (at < input.size())
                input[at] = interestingByte();
            break;
        case 2:
            // Takes out up to 7 bytes, or fewer where the input ends sooner; a draw of 0 leaves it
            // unchanged.
            input.remove(at, below(8));
            break;
        case 3:
            input.insert(at, piece());
            break;
        default: {
            const QByteArray& other = seeds_.at(below(seeds_.size()));
            const qsizetype from = below(other.size() + 1);
            // With 10 bytes in the other seed and from at 4, the length is 0 to 6, so the piece
            // stays within that seed.
            input.insert(at, other.mid(from, below(other.size() - from + 1)));
        }
        }
    }

    QList<QByteArray> seeds_;
    QList<QByteArray> tokens_;
    std::mt19937 random_{kSeed};
};

} // namespace

int main(int argc, char* argv[])
{
    int generated = kDefaultGenerated;
    QList<QByteArray> seeds;
    QList<QByteArray> tokens;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--generated" || argument == "--dict") {
            if (i + 1 == argc)
                usage("an option without its value");
            const QByteArray value(argv[++i]);
            // Stays true for --dict, so the check below can only refuse a --generated value: one
            // that is no number, or a negative one. A count of 0 is accepted and feeds the seeds
            // alone.
            bool ok = true;
            if (argument == "--dict")
                tokens += dictionaryFrom(QString::fromLocal8Bit(value));
            else
                generated = value.toInt(&ok);
            if (!ok || generated < 0)
                usage("--generated takes a count");
            continue;
        }
        // Anything that is neither option is taken as a path, a misspelled option included.
        seeds += seedsFrom(QString::fromLocal8Bit(argument));
    }
    // Feeding starts once the whole command line is read, so a bad option, file or dictionary line
    // ends the run before any input is tried.
    for (const QByteArray& seed : seeds)
        feed(seed);
    Inputs inputs(seeds, tokens);
    for (int i = 0; i < generated; ++i)
        feed(inputs.next());
    // Reached only if no input aborted, which is why it can say that all passed.
    std::printf("%s: %lld seed files and %d generated inputs passed\n",
                qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()),
                static_cast<long long>(seeds.size()), generated);
    return 0;
}
