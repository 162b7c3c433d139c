// The calculator tool zenitra-gunes under a fuzzer: the input is its
// arguments, split at NUL and newline bytes, given to runGunesCli as the
// program's main() gives them. Whatever they are, the tool ends with 0 and
// prints the results, or with 2 and one line naming the bad argument on the
// error stream; every result shows as the main window shows it (angles with
// three decimals, clock times as hh:nn AM/PM), a table's rows have every
// column in order of time, and nothing depends on the program's default locale.

#include "fuzz/arguments.h"
#include "solar/gunescli.h"

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

const QByteArray* currentInput = nullptr;

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    const QByteArray input = currentInput != nullptr ? *currentInput : QByteArray();
    std::fprintf(stderr, "fuzz_gunes: %s: %s; input (%lld bytes) begins %s\n", what,
                 qPrintable(detail.left(300)), static_cast<long long>(input.size()),
                 input.left(64).toHex(' ').constData());
    std::abort();
}

struct Run
{
    int status = -1;
    QString out;
    QString err;

    friend bool operator==(const Run&, const Run&) = default;
};

Run run(const QStringList& arguments)
{
    Run result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = runGunesCli(arguments, out, err);
    return result;
}

bool matches(const QString& pattern, const QString& text)
{
    static QHash<QString, QRegularExpression> compiled;
    auto found = compiled.find(pattern);
    if (found == compiled.end())
        found = compiled.insert(pattern, QRegularExpression(pattern));
    return found->match(text).hasMatch();
}

enum class Shape
{
    State,
    Angle,
    Clock
};

struct Field
{
    const char* name;
    Shape shape;
};

// What the tool prints, in its order.
constexpr Field kFields[] = {
    {"durum", Shape::State},
    {"azimuthaciedit", Shape::Angle},
    {"Altitudeaciedit", Shape::Angle},
    {"deklinasyonaciedit", Shape::Angle},
    {"dogusedit", Shape::Clock},
    {"batisedit", Shape::Clock},
    {"eqoftimeedit", Shape::Angle},
    {"dogusazimuthedit", Shape::Angle},
    {"batisazimuthedit", Shape::Angle},
    {"gunortasiedit", Shape::Clock},
    {"saataciedit", Shape::Angle},
    {"ogleyuksekligi", Shape::Angle},
};
constexpr qsizetype kFieldCount = std::size(kFields);

// The results' texts in the tool's order, each in its shape; the angles all
// with one decimal separator, which is returned.
QString checkResults(const QStringList& texts)
{
    QString separator;
    for (qsizetype i = 0; i < kFieldCount; ++i) {
        const QString& text = texts.at(i);
        switch (kFields[i].shape) {
        case Shape::State:
            if (!matches(QStringLiteral("^(normal|batmaz|dogmaz)$"), text))
                fail("an unknown state", text);
            break;
        case Shape::Clock:
            if (!matches(QStringLiteral("^(0[1-9]|1[0-2]):[0-5][0-9] [AP]M$"), text))
                fail("a clock time that is no hh:nn AM/PM", text);
            break;
        case Shape::Angle:
            if (!matches(QStringLiteral("^-?[0-9]+[^0-9][0-9]{3}$"), text))
                fail("an angle that is no number with three decimals", text);
            if (separator.isEmpty())
                separator = text.right(4).left(1);
            else if (text.right(4).left(1) != separator)
                fail("angles with different decimal separators", text);
            break;
        }
    }
    return separator;
}

void checkSingle(const QString& out)
{
    QStringList lines = out.split(u'\n');
    if (lines.size() != kFieldCount + 1 || !lines.takeLast().isEmpty())
        fail("a calculation printed another number of lines", out);
    QStringList texts;
    for (qsizetype i = 0; i < kFieldCount; ++i) {
        const QString name = QLatin1String(kFields[i].name) + u' ';
        if (!lines.at(i).startsWith(name))
            fail("a result line under another name", lines.at(i));
        texts += lines.at(i).mid(name.size());
    }
    checkResults(texts);
}

// A CSV row's fields; a quoted field may hold the separator and doubled quotes.
QStringList csvFields(const QString& row, QChar separator)
{
    QStringList fields(1);
    bool quoted = false;
    for (qsizetype i = 0; i < row.size(); ++i) {
        const QChar c = row.at(i);
        if (c == u'"' && quoted && i + 1 < row.size() && row.at(i + 1) == u'"') {
            fields.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            fields += QString();
        } else {
            fields.last() += c;
        }
    }
    if (quoted)
        fail("a table row with an unclosed quote", row);
    return fields;
}

void checkTable(const QString& out)
{
    QStringList lines = out.split(u'\n');
    if (lines.size() < 3 || !lines.takeLast().isEmpty())
        fail("a table without rows", out);
    const QString header = lines.takeFirst();
    const QChar separator = header.size() > 4 ? header.at(4) : QChar();
    if (separator != u',' && separator != u';')
        fail("a table with another column separator", header);
    QStringList names{QStringLiteral("saat")};
    for (const Field& field : kFields)
        names += QLatin1String(field.name);
    if (header != names.join(separator))
        fail("a table with other columns", header);

    QString lastTime;
    for (const QString& row : std::as_const(lines)) {
        QStringList fields = csvFields(row, separator);
        if (fields.size() != kFieldCount + 1)
            fail("a table row with another number of columns", row);
        const QString time = fields.takeFirst();
        if (!matches(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"), time) ||
            (!lastTime.isEmpty() && time <= lastTime))
            fail("a table row out of the order of time", row);
        lastTime = time;
        if (checkResults(fields) == separator)
            fail("the decimal separator is the column separator", row);
    }
}

void checkRun(const Run& result, const QStringList& arguments)
{
    if (result.status == 2) {
        if (!result.out.isEmpty())
            fail("a refused line printed results", result.out);
        // Plain text checks: an argument may be split inside a surrogate pair
        // ("-" and a letter outside the basic plane), which no pattern matches.
        const QString& err = result.err;
        const QLatin1String before("zenitra-gunes: ");
        const QLatin1String after(" (see --help)\n");
        if (!err.startsWith(before) || !err.endsWith(after) || err.count(u'\n') != 1 ||
            err.size() <= before.size() + after.size())
            fail("a refusal that is not one line naming the argument", err);
        return;
    }
    if (result.status != 0)
        fail("an exit status other than 0 and 2", QString::number(result.status));
    if (!result.err.isEmpty())
        fail("a finished run wrote to the error stream", result.err);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        if (!result.out.startsWith(QLatin1String("Usage: zenitra-gunes ")))
            fail("--help printed no help", result.out);
        return;
    }
    if (result.out.startsWith(QLatin1String("saat")))
        checkTable(result.out);
    else
        checkSingle(result.out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    currentInput = &bytes;
    const QStringList arguments = argumentsOf(bytes);

    QLocale::setDefault(QLocale::c());
    const Run result = run(arguments);
    checkRun(result, arguments);

    // The tool reads and prints with the C locale or the one given, never
    // with the program's default.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const Run turkish = run(arguments);
    QLocale::setDefault(QLocale::c());
    if (!(turkish == result))
        fail("the tool prints otherwise under another default locale", turkish.out + turkish.err);

    currentInput = nullptr;
    return 0;
}
