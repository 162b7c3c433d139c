#include "service/serviceconfig.h"

#include "app/statefolder.h"
#include "toolkit/regularfile.h"
#include "tracker/trackerengine.h"
#include "web/netaddress.h"

#include <QFile>
#include <QHash>
#include <QStringList>

#include <toml++/toml.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// What a key's value must be.
enum class Kind
{
    Number,         // a float or an integer, read as the option reads its text
    Integer,        // an integer alone
    Text,           // a string, not empty
    Boolean,        // true or false; with an option, true gives its switch
    DaylightSaving, // an integer, or the string "auto"
    Clock,          // a local date-time, or its text as --sim-clock takes it
    Faults,         // an array of strings, each the option's value
    List,           // an array of strings, each an item of the option's comma-separated list
    Table,          // a table of the keys below it
};

struct KeySpec
{
    const char* key; // the key from the top, "place.latitude"
    Kind kind;
    const char* option = nullptr; // the command line's option for it; none: the file's own
};

// Every key the file may hold, each with its option. The [port.gpio] table's
// keys are the map's lines, which the map's own reading names and checks.
constexpr std::array kKeys{
    KeySpec{"motor_watch", Kind::Number, "--motor-watch"},
    KeySpec{"drive_guard", Kind::Number, "--drive-guard"},
    KeySpec{"heartbeat", Kind::Text, "--heartbeat"},
    KeySpec{"clock_trusted", Kind::Boolean},
    KeySpec{"web", Kind::Text, "--web"},
    KeySpec{"web_allow", Kind::List, "--web-allow"},
    KeySpec{"web_name", Kind::List, "--web-name"},
    KeySpec{"web_control", Kind::Boolean, "--web-control"},
    KeySpec{"web_tls", Kind::Boolean, "--web-tls"},
    KeySpec{"place", Kind::Table},
    KeySpec{"place.name", Kind::Text, "--place"},
    KeySpec{"place.places", Kind::Text},
    KeySpec{"place.latitude", Kind::Number, "--lat"},
    KeySpec{"place.longitude", Kind::Number, "--lon"},
    KeySpec{"place.zone", Kind::Text, "--zone"},
    KeySpec{"place.daylight_saving", Kind::DaylightSaving, "--dst"},
    KeySpec{"place.tolerance", Kind::Integer},
    KeySpec{"port", Kind::Table},
    KeySpec{"port.device", Kind::Text, "--port"},
    KeySpec{"port.gpio", Kind::Table, "--gpio-lines"},
    KeySpec{"simulator", Kind::Table},
    KeySpec{"simulator.speed", Kind::Number, "--sim-speed"},
    KeySpec{"simulator.forward_limit", Kind::Number, "--sim-forward-limit"},
    KeySpec{"simulator.start_angle", Kind::Number, "--sim-start-angle"},
    KeySpec{"simulator.log", Kind::Text, "--sim-log"},
    KeySpec{"simulator.clock", Kind::Clock, "--sim-clock"},
    KeySpec{"simulator.clock_rate", Kind::Number, "--sim-clock-rate"},
    KeySpec{"simulator.faults", Kind::Faults, "--sim-fault"},
    KeySpec{"simulator.watchdog", Kind::Number, "--sim-watchdog"},
    KeySpec{"journal", Kind::Table},
    KeySpec{"journal.folder", Kind::Text, "--journal"},
    KeySpec{"journal.days", Kind::Integer, "--journal-days"},
};

// The device that asks for the simulated tracker: the service never falls
// back to it unasked.
constexpr std::string_view kSimulated = "simulated";
// The web interface's address that asks for none: without the key the
// service serves it on loopback.
constexpr std::string_view kWebOff = "off";

const KeySpec* findKey(const QString& key)
{
    for (const KeySpec& spec : kKeys) {
        if (key == QLatin1String(spec.key))
            return &spec;
    }
    return nullptr;
}

QString keyOfOption(const QString& option)
{
    for (const KeySpec& spec : kKeys) {
        if (spec.option != nullptr && option == QLatin1String(spec.option))
            return QLatin1String(spec.key);
    }
    return option;
}

// The keys a table may hold, for the refusal of one it may not.
QString keysOf(const QString& table)
{
    QStringList keys;
    for (const KeySpec& spec : kKeys) {
        const QString key = QLatin1String(spec.key);
        const QString parent = key.contains(u'.') ? key.section(u'.', 0, -2) : QString();
        if (parent == table)
            keys.append(key.section(u'.', -1));
    }
    return keys.join(QStringLiteral(", "));
}

const char* typeName(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a float";
    case toml::node_type::boolean:
        return "a boolean";
    case toml::node_type::date:
        return "a date";
    case toml::node_type::time:
        return "a time";
    case toml::node_type::date_time:
        return "a date-time";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

const char* wantedOf(Kind kind)
{
    switch (kind) {
    case Kind::Number:
        return "a number";
    case Kind::Integer:
        return "an integer";
    case Kind::Text:
        return "a string";
    case Kind::Boolean:
        return "true or false";
    case Kind::DaylightSaving:
        return "an integer or \"auto\"";
    case Kind::Clock:
        return "a local date-time";
    case Kind::Faults:
    case Kind::List:
        return "an array of strings";
    case Kind::Table:
        return "a table";
    }
    return "";
}

QString textOf(const toml::node& node)
{
    const std::string& text = node.as_string()->get();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A float as its shortest spelling that reads back the same, without an
// exponent (0.00001, not 1e-05), for the option's reading of texts; an
// infinity or NaN as "inf" or "nan", which the option refuses.
QString floatText(double value)
{
    std::array<char, 512> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc())
        return QStringLiteral("1e999"); // past every bound the options have
    return QString::fromLatin1(digits.data(), end - digits.data());
}

QString integerText(const toml::node& node)
{
    return QString::number(node.as_integer()->get());
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// A refusal stays one line, whatever the file's strings or toml++'s reason
// hold: a control character is written as its escape ("\n", "\x1b").
QString oneLine(const QString& text)
{
    QString line;
    for (const QChar c : text) {
        if (c == u'\n')
            line += QStringLiteral("\\n");
        else if (c == u'\t')
            line += QStringLiteral("\\t");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                 c == QChar::ParagraphSeparator)
            line += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

class FileReader
{
public:
    explicit FileReader(const QString& fileName)
        : fileName_(fileName), reader_([](const QString& option) { return keyOfOption(option); })
    {
    }

    ServiceConfigResult read(const toml::table& top)
    {
        if (const QString error = table(top, QString()); !error.isEmpty())
            return {std::nullopt, error};
        if (const QString error = required(); !error.isEmpty())
            return {std::nullopt, error};
        // The service always runs so.
        reader_.read(QStringLiteral("--unattended"));
        reader_.read(QStringLiteral("--automatic"));
        if (!lines_.contains(QStringLiteral("journal.folder")))
            reader_.read(QStringLiteral("--journal"),
                         serviceStateFolder() + QStringLiteral("/journal"));
        if (!lines_.contains(QStringLiteral("web")))
            reader_.read(QStringLiteral("--web"), QLatin1String(kDefaultWebAddress));
        if (const OptionRefusal refusal = reader_.finish(); !refusal.text.isEmpty())
            return {std::nullopt, at(lines_.value(keyOfOption(refusal.option)), refusal.text)};
        config_.options = reader_.options();
        if (config_.placesFile.isEmpty())
            config_.placesFile = serviceStateFolder() + QStringLiteral("/yerler.dat");
        return {config_, {}};
    }

private:
    // "file:7: text", or "file: text" for what has no line.
    QString at(int line, const QString& text) const
    {
        if (line <= 0)
            return QStringLiteral("%1: %2").arg(fileName_, oneLine(text));
        return QStringLiteral("%1:%2: %3").arg(fileName_).arg(line).arg(oneLine(text));
    }

    QString at(const toml::node& node, const QString& key, const QString& text) const
    {
        return at(static_cast<int>(node.source().begin.line),
                  QStringLiteral("%1: %2").arg(key, text));
    }

    // Every key of a table (`name` from the top; empty: the top itself) known
    // and of its kind; each value read in the file's order.
    QString table(const toml::table& values, const QString& name)
    {
        for (auto&& [tomlKey, node] : values) {
            const QString leaf =
                QString::fromUtf8(tomlKey.data(), static_cast<qsizetype>(tomlKey.length()));
            const QString key = name.isEmpty() ? leaf : name + u'.' + leaf;
            const int line = static_cast<int>(tomlKey.source().begin.line);
            lines_.insert(key, line);
            if (name == QLatin1String("port.gpio")) {
                if (const QString error = gpioLine(key, leaf, node); !error.isEmpty())
                    return error;
                continue;
            }
            const KeySpec* spec = findKey(key);
            if (spec == nullptr)
                return at(line, QStringLiteral("%1: unknown key (%2 holds %3)")
                                    .arg(key,
                                         name.isEmpty() ? QStringLiteral("the top of the file")
                                                        : QStringLiteral("[%1]").arg(name),
                                         keysOf(name)));
            if (const QString error = value(*spec, key, node); !error.isEmpty())
                return error;
        }
        return {};
    }

    QString wrongType(const toml::node& node, const QString& key, Kind kind) const
    {
        return at(node, key,
                  QStringLiteral("%1 where %2 is wanted")
                      .arg(QLatin1String(typeName(node)), QLatin1String(wantedOf(kind))));
    }

    // The option's reading of its text, its refusal at the value's line.
    QString option(const KeySpec& spec, const toml::node& node, const QString& text)
    {
        const QString error = reader_.read(QLatin1String(spec.option), text);
        return error.isEmpty() ? QString() : at(static_cast<int>(node.source().begin.line), error);
    }

    QString value(const KeySpec& spec, const QString& key, const toml::node& node)
    {
        switch (spec.kind) {
        case Kind::Table:
            if (!node.is_table())
                return wrongType(node, key, spec.kind);
            return table(*node.as_table(), key);
        case Kind::Number:
            if (node.is_integer())
                return option(spec, node, integerText(node));
            if (node.is_floating_point())
                return option(spec, node, floatText(node.as_floating_point()->get()));
            return wrongType(node, key, spec.kind);
        case Kind::Integer:
            if (!node.is_integer())
                return wrongType(node, key, spec.kind);
            if (spec.option != nullptr)
                return option(spec, node, integerText(node));
            return tolerance(key, node);
        case Kind::Boolean:
            if (!node.is_boolean())
                return wrongType(node, key, spec.kind);
            if (spec.option == nullptr)
                config_.clockTrusted = node.as_boolean()->get();
            else if (node.as_boolean()->get())
                return option(spec, node, QString());
            return {};
        case Kind::DaylightSaving:
            if (node.is_integer())
                return option(spec, node, integerText(node));
            if (node.is_string() && node.as_string()->get() == "auto")
                return option(spec, node, QStringLiteral("auto"));
            return wrongType(node, key, spec.kind);
        case Kind::Clock:
            return clock(spec, key, node);
        case Kind::Faults:
        case Kind::List:
            return strings(spec, key, node);
        case Kind::Text:
            break;
        }
        if (!node.is_string())
            return wrongType(node, key, spec.kind);
        const QString text = textOf(node);
        if (text.isEmpty())
            return at(node, key, QStringLiteral("an empty string where a value is wanted"));
        if (spec.option == nullptr) {
            config_.placesFile = text;
            return {};
        }
        if (key == QLatin1String("port.device") && node.as_string()->get() == kSimulated)
            return {};
        if (key == QLatin1String("web") && node.as_string()->get() == kWebOff)
            return {};
        return option(spec, node, text);
    }

    // The tolerance has no option of the desktop program: its spin is the
    // settings window's, its bounds the engine's.
    QString tolerance(const QString& key, const toml::node& node)
    {
        const std::int64_t degrees = node.as_integer()->get();
        if (degrees < kToleranceMinimum || degrees > kToleranceMaximum)
            return at(node, key,
                      QStringLiteral("'%1' must be a whole number from %2 to %3")
                          .arg(degrees)
                          .arg(kToleranceMinimum)
                          .arg(kToleranceMaximum));
        config_.tolerance = static_cast<int>(degrees);
        return {};
    }

    // A TOML local date-time, or the text --sim-clock takes; a date-time with
    // an offset names no local time.
    QString clock(const KeySpec& spec, const QString& key, const toml::node& node)
    {
        if (node.is_string())
            return option(spec, node, textOf(node));
        const toml::date_time* stamp = node.is_date_time() ? &node.as_date_time()->get() : nullptr;
        if (stamp == nullptr || stamp->offset)
            return wrongType(node, key, spec.kind);
        QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                           .arg(stamp->date.year, 4, 10, QLatin1Char('0'))
                           .arg(twoDigits(stamp->date.month), twoDigits(stamp->date.day),
                                twoDigits(stamp->time.hour), twoDigits(stamp->time.minute),
                                twoDigits(stamp->time.second));
        // A fraction of a second goes along for the option to refuse.
        if (stamp->time.nanosecond != 0)
            text += QStringLiteral(".%1").arg(stamp->time.nanosecond, 9, 10, QLatin1Char('0'));
        return option(spec, node, text);
    }

    // Each string read by the option, refused at its own line. A list's item
    // holds no comma: the array already parts them, and the option's own
    // refusals would speak of commas.
    QString strings(const KeySpec& spec, const QString& key, const toml::node& node)
    {
        if (!node.is_array())
            return wrongType(node, key, spec.kind);
        for (const toml::node& item : *node.as_array()) {
            if (!item.is_string())
                return wrongType(item, key, spec.kind);
            const QString text = textOf(item);
            if (spec.kind == Kind::List && text.isEmpty())
                return at(item, key, QStringLiteral("an empty string where a value is wanted"));
            if (spec.kind == Kind::List && text.contains(u','))
                return at(item, key,
                          QStringLiteral("'%1' holds a comma: give each its own string").arg(text));
            if (const QString error = option(spec, item, text); !error.isEmpty())
                return error;
        }
        return {};
    }

    // A line of the map: its offset alone, or its text with the flags ("22:up").
    QString gpioLine(const QString& key, const QString& line, const toml::node& node)
    {
        QString text;
        if (node.is_integer())
            text = integerText(node);
        else if (node.is_string())
            text = textOf(node);
        else
            return at(node, key,
                      QStringLiteral("%1 where a line offset (17) or an offset with flags "
                                     "(\"22:up\") is wanted")
                          .arg(QLatin1String(typeName(node))));
        const QString error = reader_.readGpioLine(line, text);
        return error.isEmpty() ? QString() : at(static_cast<int>(node.source().begin.line), error);
    }

    // What the service cannot run without, though the desktop program can.
    QString required() const
    {
        if (!lines_.contains(QStringLiteral("port.device")))
            return at(lines_.value(QStringLiteral("port")),
                      QStringLiteral("port.device is missing: the tracker's port (/dev/parport0, "
                                     "gpio:CHIP) or \"simulated\""));
        // A reset against a broken home switch must stop by itself.
        if (!lines_.contains(QStringLiteral("motor_watch")))
            return at(0, QStringLiteral("motor_watch is missing: the seconds a drive line may "
                                        "be on without a reed change"));
        const ProgramOptions& options = reader_.options();
        if (!options.place && !options.latitude && !options.longitude)
            return at(lines_.value(QStringLiteral("place")),
                      QStringLiteral("place needs name, or latitude and longitude"));
        if (lines_.contains(QStringLiteral("place.places")) && !options.place)
            return at(lines_.value(QStringLiteral("place.places")),
                      QStringLiteral("place.places needs place.name: the places file is read "
                                     "for a place's name alone"));
        return {};
    }

    QString fileName_;
    OptionReader reader_;
    ServiceConfig config_;
    QHash<QString, int> lines_; // every key read, with its line
};

} // namespace

ServiceConfigResult readServiceConfigText(const QByteArray& text, const QString& fileName)
{
    toml::table top;
    try {
        top =
            toml::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    } catch (const toml::parse_error& error) {
        const std::string_view reason = error.description();
        return {std::nullopt, QStringLiteral("%1:%2: %3")
                                  .arg(fileName)
                                  .arg(error.source().begin.line)
                                  .arg(oneLine(QString::fromUtf8(
                                      reason.data(), static_cast<qsizetype>(reason.size()))))};
    }
    return FileReader(fileName).read(top);
}

ServiceConfigResult readServiceConfig(const QString& path)
{
    // A FIFO in its place would hold the start until something writes to it.
    OpenedFile opened = openRegularFile(path, O_RDONLY);
    if (!opened)
        return {std::nullopt, QStringLiteral("%1: cannot be read: %2")
                                  .arg(path, opened.refusal.kind == FileKind::Missing
                                                 ? qt_error_string(opened.refusal.error)
                                                 : QStringLiteral("it is no regular file"))};
    QFile file;
    if (!file.open(opened.fd.release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return {std::nullopt,
                QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString())};
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt,
                QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString())};
    return readServiceConfigText(text, path);
}
