// The service's configuration file: every key lands in the options the
// desktop program's command line would give, every bad file is refused in
// one line naming the file, the line, the key and the reason, and the
// packaged example reads as it is.

#include "service/serviceconfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The rows hand their text over directly, with this name beside it. The name then heads each
// message in the refusal rows, followed by a line number where one is known.
const QString kName = QStringLiteral("/etc/zenitra/zenitra-service.toml");

// The least a file needs, on the simulated tracker; the rows add to it.
const QByteArray kLeast = "motor_watch = 2\n"
                          "[place]\n"
                          "latitude = 41.0082\n"
                          "longitude = 28.9784\n"
                          "[port]\n"
                          "device = \"simulated\"\n";

// A GPIO port with the README's Raspberry Pi map, for the rows that need one.
const QByteArray kGpio = "motor_watch = 2\n"
                         "[place]\n"
                         "name = \"ISTANBUL\"\n"
                         "[port]\n"
                         "device = \"gpio:gpiochip0\"\n"
                         "[port.gpio]\n"
                         "d0 = 17\n"
                         "d1 = 27\n"
                         "s3 = \"22:up\"\n"
                         "s4 = \"23:up\"\n"
                         "s5 = \"24:up:low\"\n";

// Writes the flags in a fixed order, level before pull, whatever order the file used: "24:up:low"
// in kGpio comes out as "24:low:up". Expected texts in the rows have to follow this order, not the
// file's.
QString lineText(const GpioLine& line)
{
    return QStringLiteral("%1%2%3")
        .arg(line.offset)
        .arg(line.activeLow ? QStringLiteral(":low") : QString())
        .arg(line.bias == GpioBias::PullUp     ? QStringLiteral(":up")
             : line.bias == GpioBias::PullDown ? QStringLiteral(":down")
                                               : QString());
}

// Gives an unset value the word "none", so a row can tell a key that was left out from one that
// was set to 0.
template <typename T> QString optionalText(const std::optional<T>& value)
{
    if (!value)
        return QStringLiteral("none");
    // The branches have to be resolved at compile time: QString::number takes neither a QString
    // nor a QDateTime, so with a plain if the template would not compile for those types.
    // Qt::ISODate leaves out milliseconds, and a double gets at most six significant digits, which
    // is just enough for 41.0082.
    if constexpr (std::is_same_v<T, QString>)
        return *value;
    else if constexpr (std::is_same_v<T, QDateTime>)
        return value->toString(Qt::ISODate);
    else
        return QString::number(*value);
}

// One field of the result, as a text the rows compare.
QString fieldOf(const ServiceConfig& config, const QString& field)
{
    // Most names below read from the options. The places file, the tolerance and the trusted clock
    // are members of the ServiceConfig itself.
    const ProgramOptions& o = config.options;
    if (field == u"port")
        return optionalText(o.portDevice);
    // A device of the form "gpio:CHIP" lands here with its prefix removed: "gpio:gpiochip0" is
    // expected as "gpiochip0". A path such as /dev/parport0 lands in portDevice instead.
    if (field == u"chip")
        return optionalText(o.gpioChip);
    if (field == u"lines") {
        if (!o.gpioLines)
            return QStringLiteral("none");
        const GpioLineMap& map = *o.gpioLines;
        QString text = QStringLiteral("d0=%1,d1=%2,s3=%3,s4=%4,s5=%5")
                           .arg(lineText(map.d0), lineText(map.d1), lineText(map.s3),
                                lineText(map.s4), lineText(map.s5));
        // The heartbeat's line is added only when the map has one, under the number of its bit.
        // With bit 3 on offset 5, active low, the text ends in ",d3=5:low".
        if (map.heartbeatBit)
            text += QStringLiteral(",d%1=%2").arg(*map.heartbeatBit).arg(lineText(map.heartbeat));
        return text;
    }
    if (field == u"place")
        return optionalText(o.place);
    if (field == u"places")
        return config.placesFile;
    if (field == u"latlon")
        return optionalText(o.latitude) + u' ' + optionalText(o.longitude);
    // An offset fills the minutes and a name fills the other half, and both halves are printed so
    // that a row also proves the other one stayed empty: "+05:30" gives 5 * 60 + 30, thus "330
    // none", and a name gives "none Europe/Istanbul".
    if (field == u"zone")
        return optionalText(o.zoneMinutes) + u' ' + optionalText(o.zoneName);
    // The automatic switch is looked at first, so with "auto" in the file the number is not shown
    // at all.
    if (field == u"dst")
        return o.automaticDaylightSaving ? QStringLiteral("auto") : optionalText(o.daylightSaving);
    if (field == u"tolerance")
        return QString::number(config.tolerance);
    if (field == u"heartbeat")
        return optionalText(o.heartbeat);
    if (field == u"guards")
        return QStringLiteral("%1 %2").arg(o.motorWatch).arg(o.driveGuard);
    if (field == u"journal")
        return optionalText(o.journal) + u' ' + QString::number(o.journalDays);
    // The brackets stay when a list is empty, so "[] []" shows that neither networks nor names
    // were set. The two switches add a word only when they are on.
    if (field == u"web") {
        QStringList networks;
        for (const Network& network : o.web.allowed)
            networks.append(network.text());
        // All five texts go into one arg call, which fills the markers in a single pass, so a
        // percent sign inside an inserted text is not taken for a marker.
        return QStringLiteral("%1 [%2] [%3]%4%5")
            .arg(o.web.listen ? o.web.listen->text() : QStringLiteral("off"), networks.join(u','),
                 o.web.names.join(u','), o.web.control ? QStringLiteral(" control") : QString(),
                 o.web.tls ? QStringLiteral(" tls") : QString());
    }
    if (field == u"clockTrusted")
        return config.clockTrusted ? QStringLiteral("true") : QStringLiteral("false");
    // Each arg call fills the lowest markers still left, so the calls have to stay in the order of
    // the members in the text. The watchdog therefore stands before the faults, although a file
    // may list them the other way round.
    if (field == u"simulator")
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 [%8]")
            .arg(o.simSpeed)
            .arg(o.simForwardLimit)
            .arg(optionalText(o.simStartAngle), optionalText(o.simLog), optionalText(o.simClock))
            .arg(o.simClockRate)
            .arg(o.simWatchdog)
            .arg(o.simFaults.join(u','));
    // A misspelt field name in a row ends up here and fails the comparison with a text that names
    // it, instead of passing as an empty value.
    return QStringLiteral("no field %1").arg(field);
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs fieldsLand and refusals once
// for each row their _data slots add. Since the class is declared in a .cpp file, its moc output
// has to be included after it, at the end.
class TestServiceConfig : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The rows that expect /var/lib/zenitra/journal and
    // /var/lib/zenitra/yerler.dat rest on this variable; without it they would depend on the
    // environment the test is started from.
    void initTestCase()
    {
        // The defaults lie in the state folder systemd gives.
        qputenv("STATE_DIRECTORY", "/var/lib/zenitra");
    }

    // Each row is a whole file, the name of one field for fieldOf, and that field's expected text.
    // A row changes a copy of kLeast or kGpio, because replace works in place and the two are
    // constants shared by all rows.
    void fieldsLand_data()
    {
        // The column types have to match the QFETCH lines in fieldsLand. A bare literal streamed
        // into a row becomes a QString, which suits the last two columns; the file's text has to
        // be a QByteArray, hence the wrapping around joined literals.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        QTest::newRow("typed place, kept as the file spells it") << kLeast << "latlon"
                                                                 << "41.0082 28.9784";
        // A TOML integer is taken where a number with a point would also do, so whole degrees need
        // no ".0".
        QTest::newRow("integer degrees")
            << QByteArray("motor_watch = 2\n[place]\nlatitude = -33\nlongitude = 151\n"
                          "[port]\ndevice = \"simulated\"\n")
            << "latlon"
            << "-33 151";
        // "simulated" is not passed on as a device name: the port stays unset, and that is what
        // stands for the simulated tracker.
        QTest::newRow("simulated: no port") << kLeast << "port"
                                            << "none";
        QTest::newRow("defaults: journal in the state folder, trusted clock off")
            << kLeast << "journal"
            << "/var/lib/zenitra/journal 400";
        QTest::newRow("default tolerance") << kLeast << "tolerance"
                                           << "2";
        QTest::newRow("default clock") << kLeast << "clockTrusted"
                                       << "false";
        QTest::newRow("default guards") << kLeast << "guards"
                                        << "2 0.5";
        // In TOML a key belongs to the last table header above it. Keys of the top level are
        // therefore put in front of the text, as drive_guard is here, while new tables are
        // appended at the end.
        QTest::newRow("guards") << QByteArray("drive_guard = 1\n" +
                                              QByteArray(kLeast).replace("motor_watch = 2",
                                                                         "motor_watch = 0.25"))
                                << "guards"
                                << "0.25 1";
        QTest::newRow("named place, default places file") << kGpio << "places"
                                                          << "/var/lib/zenitra/yerler.dat";
        QTest::newRow("named place") << kGpio << "place"
                                     << "ISTANBUL";
        QTest::newRow("places file")
            << QByteArray(kGpio).replace("name = \"ISTANBUL\"\n",
                                         "name = \"ISTANBUL\"\nplaces = \"/srv/yerler.dat\"\n")
            << "places"
            << "/srv/yerler.dat";
        QTest::newRow("gpio chip") << kGpio << "chip"
                                   << "gpiochip0";
        QTest::newRow("gpio map with flags") << kGpio << "lines"
                                             << "d0=17,d1=27,s3=22:up,s4=23:up,s5=24:low:up";
        // The d3 line may simply be appended because [port.gpio] is the last table of kGpio. The
        // heartbeat key names the bit and the table gives that bit its line; the map shows both
        // together.
        QTest::newRow("heartbeat and its line")
            << QByteArray("heartbeat = \"d3\"\n" + kGpio + "d3 = \"5:low\"\n") << "lines"
            << "d0=17,d1=27,s3=22:up,s4=23:up,s5=24:low:up,d3=5:low";
        QTest::newRow("heartbeat")
            << QByteArray("heartbeat = \"d3\"\n" + kGpio + "d3 = 5\n") << "heartbeat"
            << "3";
        QTest::newRow("parallel port")
            << QByteArray(kLeast).replace("\"simulated\"", "\"/dev/parport0\"") << "port"
            << "/dev/parport0";
        // Text put in place of "[port]" has to end with "[port]" again: the new keys then fall
        // into [place], which is still open at that point, and the device key keeps its own table.
        QTest::newRow("offset zone, integer daylight saving")
            << QByteArray(kLeast + "")
                   .replace("[port]", "zone = \"+05:30\"\n"
                                      "daylight_saving = 1\n[port]")
            << "zone"
            << "330 none";
        QTest::newRow("named zone")
            << QByteArray(kLeast).replace("[port]", "zone = \"Europe/Istanbul\"\n[port]") << "zone"
            << "none Europe/Istanbul";
        // "auto" is given together with a zone's name because the reader refuses it beside a mere
        // offset; a refusal row below covers that.
        QTest::newRow("dst auto") << QByteArray(kLeast).replace(
                                         "[port]", "zone = \"Europe/Berlin\"\n"
                                                   "daylight_saving = \"auto\"\n[port]")
                                  << "dst"
                                  << "auto";
        QTest::newRow("dst 2") << QByteArray(kLeast).replace(
                                      "[port]", "zone = \"-8\"\ndaylight_saving = 2\n[port]")
                               << "dst"
                               << "2";
        // This row and the next take the two ends of the range, 10 and 0. The refusal rows try 11
        // and -1, so both bounds are pinned from either side.
        QTest::newRow("tolerance 0 and 10 are taken")
            << QByteArray(kLeast).replace("[port]", "tolerance = 10\n[port]") << "tolerance"
            << "10";
        QTest::newRow("tolerance 0")
            << QByteArray(kLeast).replace("[port]", "tolerance = 0\n[port]") << "tolerance"
            << "0";
        QTest::newRow("journal") << QByteArray(kLeast +
                                               "[journal]\nfolder = \"/srv/j\"\ndays = 7\n")
                                 << "journal"
                                 << "/srv/j 7";
        QTest::newRow("clock trusted")
            << QByteArray("clock_trusted = true\n" + kLeast) << "clockTrusted"
            << "true";
        // Some keys depend on others: the watchdog is refused without a heartbeat, so one is set
        // at the top, and the start angle 100.5 has to lie within the forward limit, here 150. The
        // clock is written without quotes, as TOML's own local date-time.
        QTest::newRow("every simulator key, a TOML date-time for the clock")
            << QByteArray("heartbeat = \"d2\"\n" + kLeast +
                          "[simulator]\nspeed = 2.5\nforward_limit = 150\nstart_angle = 100.5\n"
                          "log = \"/tmp/state.log\"\nclock = 2024-06-21T06:30:00\n"
                          "clock_rate = 60\nfaults = [\"reed-stuck\", \"home-stuck-open\"]\n"
                          "watchdog = 0.5\n")
            << "simulator"
            << "2.5 150 100.5 /tmp/state.log 2024-06-21T06:30:00 60 0.5 "
               "[reed-stuck,home-stuck-open]";
        QTest::newRow("web: loopback when not given") << kLeast << "web"
                                                      << "127.0.0.1:8780 [] []";
        QTest::newRow("web off") << QByteArray("web = \"off\"\n" + kLeast) << "web"
                                 << "off [] []";
        // With the web off, a switch that is false asks for nothing and is accepted. The same
        // switches set to true are refused, as the refusal rows check.
        QTest::newRow("web off, its switches false")
            << QByteArray("web = \"off\"\nweb_control = false\nweb_tls = false\n" + kLeast) << "web"
            << "off [] []";
        // Names are folded to lower case and repeats are dropped, with the first place kept:
        // "Tracker.LAN", "pano", "tracker.lan" become tracker.lan,pano. Networks keep the order of
        // the file.
        QTest::newRow("web: every key")
            << QByteArray("web = \"[::1]:8443\"\nweb_allow = [\"10.8.0.0/24\", \"fd00::/8\"]\n"
                          "web_name = [\"Tracker.LAN\", \"pano\", \"tracker.lan\"]\n"
                          "web_control = true\nweb_tls = true\n" +
                          kLeast)
            << "web"
            << "[::1]:8443 [10.8.0.0/24,fd00::/8] [tracker.lan,pano] control tls";
        QTest::newRow("web: networks for the default address")
            << QByteArray("web_allow = [\"192.168.1.20\"]\n" + kLeast) << "web"
            << "127.0.0.1:8780 [192.168.1.20/32] []";
        // Besides the quoted form of the clock, this row pins the simulator's defaults: speed 3,
        // forward limit 156, no start angle and no log, clock rate 1, watchdog 0 and no faults.
        QTest::newRow("simulator clock as the option's text")
            << QByteArray(kLeast + "[simulator]\nclock = \"2024-01-02T03:04:05\"\n") << "simulator"
            << "3 156 none none 2024-01-02T03:04:05 1 0 []";
    }

    void fieldsLand()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const ServiceConfigResult result = readServiceConfigText(text, kName);
        // Shows the reader's own message when a row is refused unexpectedly, and leaves the slot
        // there, so the dereference below is not reached without a config.
        QVERIFY2(result.config, qPrintable(result.error));
        QVERIFY(result.error.isEmpty());
        QCOMPARE(fieldOf(*result.config, field), expected);
        // The service always runs so, whatever the file says.
        QVERIFY(result.config->options.unattended);
        QVERIFY(result.config->options.automatic);
        QVERIFY(!result.config->options.noJournal);
    }

    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");

        // The least file with a real port, for the row that sets a simulator key where no
        // simulation runs.
        const QByteArray parport = QByteArray(kLeast).replace("\"simulated\"", "\"/dev/parport0\"");
        QTest::newRow("unknown key at the top")
            << QByteArray("motor_wach = 2\n" + kLeast)
            << kName + ":1: motor_wach: unknown key (the top of the file holds motor_watch, "
                       "drive_guard, heartbeat, clock_trusted, web, web_allow, web_name, "
                       "web_control, web_tls, place, port, simulator, journal)";
        // The replacement also leaves latitude without its partner, yet the unknown key is what
        // gets reported. A typo is thus named directly instead of showing up as a missing
        // longitude.
        QTest::newRow("unknown key in a table")
            << QByteArray(kLeast).replace("longitude", "longtitude")
            << kName + ":4: place.longtitude: unknown key ([place] holds name, places, latitude, "
                       "longitude, zone, daylight_saving, tolerance)";
        QTest::newRow("unknown table below a table")
            << QByteArray(kLeast + "[port.usb]\nspeed = 1\n")
            << kName + ":7: port.usb: unknown key ([port] holds device, gpio)";
        QTest::newRow("unknown line in the gpio table")
            << QByteArray(kGpio + "d7 = 3\n")
            << kName + ":12: port.gpio: unknown line 'd7' (one of d0, d1, s3, s4, s5, and the "
                       "heartbeat's line, d2 to d6)";
        QTest::newRow("duplicate key")
            << QByteArray(kLeast + "[place]\nzone = \"+2\"\n")
            << kName +
                   ":7: Error while parsing table header: cannot redefine existing table 'place'";
        QTest::newRow("duplicate value")
            << QByteArray("motor_watch = 2\n" + kLeast)
            << kName + ":2: Error while parsing key-value pair: cannot redefine existing integer "
                       "'motor_watch'";
        // The doubled backslash makes the expected text hold a backslash and an n, two characters.
        // The line break the parser met has to be written out like that, or the message would run
        // over two lines.
        QTest::newRow("syntax error")
            << QByteArray(kLeast + "[journal\n")
            << kName + ":7: Error while parsing table header: expected ']', saw '\\n'";
        QTest::newRow("a syntax error that ends its line")
            << QByteArray("clock_trusted = tr\n" + kLeast)
            << kName + ":1: Error while parsing boolean: expected 'true', saw 'tr\\n'";
        // Here the file holds the TOML escape \n, which turns into a real line break inside the
        // value. The message has to turn it back into an escape when it quotes the value.
        QTest::newRow("a line break in a value")
            << QByteArray(kLeast).replace("[port]", "zone = \"Europe/\\nX\"\n[port]")
            << kName + ":5: place.zone: 'Europe/\\nX' is neither an offset from -12:00 to "
                       "+14:00 nor a zone's name the system knows (Europe/Berlin)";
        QTest::newRow("latitude 95")
            << QByteArray(kLeast).replace("41.0082", "95")
            << kName + ":3: place.latitude: '95' is not a latitude from -90 to 90";
        QTest::newRow("unknown zone name")
            << QByteArray(kLeast).replace("[port]", "zone = \"Europe/Atlantis\"\n[port]")
            << kName + ":5: place.zone: 'Europe/Atlantis' is neither an offset from -12:00 to "
                       "+14:00 nor a zone's name the system knows (Europe/Berlin)";
        QTest::newRow("gpio map: bias on an output")
            << QByteArray(kGpio).replace("d1 = 27", "d1 = \"27:up\"")
            << kName + ":8: port.gpio: d1 is an output: :up applies only to the inputs s3, s4 "
                       "and s5";
        QTest::newRow("gpio map: a line missing")
            << QByteArray(kGpio).replace("s4 = \"23:up\"\n", "")
            << kName + ":6: port.gpio: s4 is missing (d0, d1, s3, s4 and s5 are all needed)";
        // The quoted value contains a comma and what looks like a second entry. It has to be
        // judged as the one offset of d0, and not be split into settings for two lines.
        QTest::newRow("gpio map: an offset that is no number")
            << QByteArray(kGpio).replace("d0 = 17", "d0 = \"17,s3=5\"")
            << kName + ":7: port.gpio: d0: '17,s3=5' is not a decimal line offset (e.g. d0=17)";
        QTest::newRow("gpio map without a chip")
            << QByteArray(kGpio).replace("gpio:gpiochip0", "/dev/parport0")
            << kName + ":6: port.gpio needs port.device gpio:CHIP";
        // The counterpart of the row before: there the map lacks its chip and the table's header
        // is named, here the chip lacks its map and the device's line is named.
        QTest::newRow("gpio chip without a map")
            << QByteArray(kLeast).replace("\"simulated\"", "\"gpio:gpiochip0\"")
            << kName + ":6: port.device gpio:gpiochip0 needs port.gpio (e.g. "
                       "d0=17,d1=27,s3=22,s4=23,s5=24)";
        // The line is demanded only on a GPIO chip. The simulator row above sets the same
        // heartbeat on the simulated tracker without one.
        QTest::newRow("heartbeat without its line on a chip")
            << QByteArray("heartbeat = \"d2\"\n" + kGpio)
            << kName + ":1: heartbeat d2 needs its line in port.gpio on a GPIO chip (e.g. d2=4)";
        QTest::newRow("no port") << QByteArray(kLeast).replace("device = \"simulated\"\n", "")
                                 << kName + ":5: port.device is missing: the tracker's port "
                                            "(/dev/parport0, gpio:CHIP) or \"simulated\"";
        // With the table gone as well there is no line left to point to, so the message has the
        // file's name alone. A missing motor_watch is reported the same way, as the top of the
        // file has no header.
        QTest::newRow("no port table")
            << QByteArray(kLeast).replace("[port]\ndevice = \"simulated\"\n", "")
            << kName + ": port.device is missing: the tracker's port (/dev/parport0, gpio:CHIP) "
                       "or \"simulated\"";
        QTest::newRow("no place") << QByteArray(kLeast).replace(
                                         "latitude = 41.0082\nlongitude = 28.9784\n", "")
                                  << kName + ":2: place needs name, or latitude and longitude";
        QTest::newRow("latitude alone")
            << QByteArray(kLeast).replace("longitude = 28.9784\n", "")
            << kName + ":3: place.latitude needs place.longitude: give both, or place.name";
        QTest::newRow("name and latitude")
            << QByteArray(kLeast).replace("[port]", "name = \"ISTANBUL\"\n[port]")
            << kName + ":5: place.name cannot be used with place.latitude and place.longitude";
        QTest::newRow("places file without a name")
            << QByteArray(kLeast).replace("[port]", "places = \"/srv/yerler.dat\"\n[port]")
            << kName + ":5: place.places needs place.name: the places file is read for a "
                       "place's name alone";
        QTest::newRow("a string for a number")
            << QByteArray(kLeast).replace("motor_watch = 2", "motor_watch = \"2\"")
            << kName + ":1: motor_watch: a string where a number is wanted";
        // The type decides, not the value: 2.0 is a whole number but a TOML float, and it is
        // refused where an integer is wanted.
        QTest::newRow("a float for an integer")
            << QByteArray(kLeast).replace("[port]", "tolerance = 2.0\n[port]")
            << kName + ":5: place.tolerance: a float where an integer is wanted";
        QTest::newRow("an integer for a string")
            << QByteArray("heartbeat = 2\n" + kLeast)
            << kName + ":1: heartbeat: an integer where a string is wanted";
        QTest::newRow("a table that is a value")
            << QByteArray("journal = \"/srv/j\"\n" + kLeast)
            << kName + ":1: journal: a string where a table is wanted";
        QTest::newRow("a string daylight saving that is not auto")
            << QByteArray(kLeast).replace("[port]", "daylight_saving = \"1\"\n[port]")
            << kName + ":5: place.daylight_saving: a string where an integer or \"auto\" is "
                       "wanted";
        // Taken as hours, 333333333 * 60 makes 19999999980 minutes, far past the 2147483647 a
        // 32-bit int can hold. The message has to show the number from the file, not the result of
        // a product that wrapped.
        QTest::newRow("a daylight saving whose minutes overflow")
            << QByteArray(kLeast).replace("[port]", "daylight_saving = 333333333\n[port]")
            << kName + ":5: place.daylight_saving: '333333333' is not 0, 1 or 2";
        // The elements are checked one by one, so a good first string does not cover for the
        // number after it.
        QTest::newRow("a fault that is no string")
            << QByteArray(kLeast + "[simulator]\nfaults = [\"reed-stuck\", 3]\n")
            << kName + ":8: simulator.faults: an integer where an array of strings is wanted";
        QTest::newRow("an empty string")
            << QByteArray(kLeast + "[journal]\nfolder = \"\"\n")
            << kName + ":8: journal.folder: an empty string where a value is wanted";
        QTest::newRow("tolerance 11")
            << QByteArray(kLeast).replace("[port]", "tolerance = 11\n[port]")
            << kName + ":5: place.tolerance: '11' must be a whole number from 0 to 10";
        QTest::newRow("tolerance -1")
            << QByteArray(kLeast).replace("[port]", "tolerance = -1\n[port]")
            << kName + ":5: place.tolerance: '-1' must be a whole number from 0 to 10";
        QTest::newRow("journal days 0")
            << QByteArray(kLeast + "[journal]\ndays = 0\n")
            << kName + ":8: journal.days: '0' must be a whole number from 1 to 36500";
        QTest::newRow("motor watch missing")
            << QByteArray(kLeast).replace("motor_watch = 2\n", "")
            << kName + ": motor_watch is missing: the seconds a drive line may be on without a "
                       "reed change";
        QTest::newRow("motor watch 0")
            << QByteArray(kLeast).replace("motor_watch = 2", "motor_watch = 0")
            << kName + ":1: motor_watch: '0' must be above 0.01 and at most 3600";
        // The number is printed in full, 1000000000, although the file has it as 1e9.
        QTest::newRow("drive guard past its bound")
            << QByteArray("drive_guard = 1e9\n" + kLeast)
            << kName + ":1: drive_guard: '1000000000' must be above 0.05 and at most 10";
        // nan is a valid float in TOML, so the parser lets it through and the reader has to refuse
        // it. A range check alone is easy to get wrong here, since each ordered comparison with
        // nan is false.
        QTest::newRow("a number that is not finite")
            << QByteArray("drive_guard = nan\n" + kLeast)
            << kName + ":1: drive_guard: 'nan' is not a number (write it with a point, e.g. 2.5)";
        QTest::newRow("dst auto with an offset zone")
            << QByteArray(kLeast).replace("[port]", "zone = \"+3\"\ndaylight_saving = \"auto\"\n"
                                                    "[port]")
            << kName + ":6: place.daylight_saving auto needs place.zone with a zone's name "
                       "(Europe/Berlin): an offset has no summer time of its own";
        QTest::newRow("simulator key with a real port")
            << QByteArray(parport + "[simulator]\nspeed = 2\n")
            << kName + ":8: simulator.speed cannot be used with port.device: the simulation "
                       "options apply only to the simulated tracker";
        QTest::newRow("simulator faults with a gpio port")
            << QByteArray(kGpio + "[simulator]\nfaults = [\"reed-stuck\"]\n")
            << kName + ":13: simulator.faults cannot be used with port.device: the simulation "
                       "options apply only to the simulated tracker";
        QTest::newRow("contradicting faults")
            << QByteArray(kLeast +
                          "[simulator]\nfaults = [\n\"home-stuck-open\",\n\"home-stuck-closed\"]\n")
            << kName + ":10: simulator.faults home-stuck-closed cannot be used with "
                       "simulator.faults home-stuck-open";
        // The file sets no forward limit, so the default of 156 applies, and the message shows the
        // bound in force.
        QTest::newRow("start angle past the forward limit")
            << QByteArray(kLeast + "[simulator]\nstart_angle = 160\n")
            << kName + ":8: simulator.start_angle: '160' must be from the home angle 24 to the "
                       "forward limit 156";
        QTest::newRow("watchdog without a heartbeat")
            << QByteArray(kLeast + "[simulator]\nwatchdog = 0.5\n")
            << kName + ":8: simulator.watchdog needs heartbeat: it watches that line";
        // TOML has separate types for a date-time with an offset and one without. The simulator's
        // clock takes the local one only, so this is refused as a wrong type.
        QTest::newRow("a clock with an offset")
            << QByteArray(kLeast + "[simulator]\nclock = 2024-06-21T06:30:00+02:00\n")
            << kName + ":8: simulator.clock: a date-time where a local date-time is wanted";
        // With the web off, its other keys ask for what no server serves.
        for (const char* key : {"web_allow = [\"10.8.0.0/24\"]", "web_name = [\"tracker.lan\"]",
                                "web_control = true", "web_tls = true"})
            QTest::newRow(qPrintable(QStringLiteral("web off, %1").arg(QLatin1String(key))))
                << QByteArray("web = \"off\"\nclock_trusted = true\n") + key + '\n' + kLeast
                << kName + QStringLiteral(":3: %1: needs web ADDRESS:PORT")
                               .arg(QString::fromLatin1(key).section(u' ', 0, 0));
        QTest::newRow("web at a host name")
            << QByteArray("web = \"localhost:8780\"\n" + kLeast)
            << kName + ":1: web: 'localhost:8780' is a host name, not an address; give its "
                       "address (e.g. 127.0.0.1:8780)";
        QTest::newRow("web as a port number")
            << QByteArray("web = 8780\n" + kLeast)
            << kName + ":1: web: an integer where a string is wanted";
        QTest::newRow("web networks as one string")
            << QByteArray("web_allow = \"10.8.0.0/24\"\n" + kLeast)
            << kName + ":1: web_allow: a string where an array of strings is wanted";
        QTest::newRow("a web network with host bits, on its own line")
            << QByteArray("web_allow = [\n\"10.8.0.0/24\",\n\"10.9.0.1/24\",\n]\n" + kLeast)
            << kName + ":3: web_allow: '10.9.0.1/24' has bits set past its prefix; the network "
                       "is 10.9.0.0/24";
        // The key is already a list, so one string may hold one network only. Both halves would be
        // valid by themselves; the comma is what gets refused.
        QTest::newRow("two web networks in one string")
            << QByteArray("web_allow = [\"10.8.0.0/24,fd00::/8\"]\n" + kLeast)
            << kName + ":1: web_allow: '10.8.0.0/24,fd00::/8' holds a comma: give each its own "
                       "string";
        QTest::newRow("an empty web network")
            << QByteArray("web_allow = [\"\"]\n" + kLeast)
            << kName + ":1: web_allow: an empty string where a value is wanted";
        QTest::newRow("a web name that is no string")
            << QByteArray("web_name = [\"tracker.lan\", 3]\n" + kLeast)
            << kName + ":1: web_name: an integer where an array of strings is wanted";
        QTest::newRow("a web name with a port")
            << QByteArray("web_name = [\"tracker.lan:8780\"]\n" + kLeast)
            << kName + ":1: web_name: 'tracker.lan:8780' is not a host name (letters, digits, "
                       "'-' and '.', with no port)";
        QTest::newRow("web control as a string")
            << QByteArray("web_control = \"yes\"\n" + kLeast)
            << kName + ":1: web_control: a string where true or false is wanted";
        // The value is a local date-time, so its type passes, but the form wanted ends at whole
        // seconds. The quoted value shows the fraction with nine digits, .5 as .500000000.
        QTest::newRow("a clock with a fraction")
            << QByteArray(kLeast + "[simulator]\nclock = 2024-06-21T06:30:00.5\n")
            << kName + ":8: simulator.clock: '2024-06-21T06:30:00.500000000' is not a date and "
                       "time of the form YYYY-MM-DDTHH:MM:SS";
    }

    // Compares the whole message, so a change of wording, line number or key path in the reader
    // shows up here.
    void refusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        const ServiceConfigResult result = readServiceConfigText(text, kName);
        QVERIFY(!result.config);
        QCOMPARE(result.error, expected);
        // The comparison alone would let a line break pass if the row's expected text had one too.
        // This check holds the rows themselves to messages of one line.
        QVERIFY(!result.error.contains(u'\n'));
    }

    // The file itself: missing, no regular file, or read whole.
    void file()
    {
        // The folder and what is in it are removed when this object goes out of scope, so the
        // paths below are good only inside this slot.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString missing = folder.filePath(QStringLiteral("none.toml"));
        QCOMPARE(readServiceConfig(missing).error,
                 missing + QStringLiteral(": cannot be read: No such file or directory"));
        // A folder exists but has no text to read. It has to be told apart from a missing file,
        // with a reason of its own.
        QCOMPARE(readServiceConfig(folder.path()).error,
                 folder.path() + QStringLiteral(": cannot be read: it is no regular file"));

        const QString path = folder.filePath(QStringLiteral("zenitra-service.toml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kLeast).replace("41.0082", "95"));
        // QFile buffers what is written. Closing it puts the bytes on disk before the reader opens
        // the same path; without this it could find the file empty.
        file.close();
        // Line, key and reason match the "latitude 95" row; only the name in front differs. The
        // path given to the reader is thus what heads the message.
        const ServiceConfigResult refused = readServiceConfig(path);
        QCOMPARE(refused.error,
                 path +
                     QStringLiteral(":3: place.latitude: '95' is not a latitude from -90 to 90"));
    }

    // The packaged example, as it is, with every key it explains.
    void example()
    {
        // The build has to define ZENITRA_SOURCE_DIR as a string literal, since it is joined to
        // the path at compile time. The example is read from the source tree, which must therefore
        // still be there when the test runs.
        const ServiceConfigResult result =
            readServiceConfig(QStringLiteral(ZENITRA_SOURCE_DIR "/packaging/zenitra-service.toml"));
        QVERIFY2(result.config, qPrintable(result.error));
        const ServiceConfig& config = *result.config;
        QCOMPARE(fieldOf(config, QStringLiteral("chip")), QStringLiteral("gpiochip0"));
        // These values are tied to the packaged file and have to change with it. Its s5 has no
        // ":low", unlike the one in kGpio, and its heartbeat line d2 is on offset 4.
        QCOMPARE(fieldOf(config, QStringLiteral("lines")),
                 QStringLiteral("d0=17,d1=27,s3=22:up,s4=23:up,s5=24:up,d2=4"));
        QCOMPARE(fieldOf(config, QStringLiteral("heartbeat")), QStringLiteral("2"));
        QCOMPARE(fieldOf(config, QStringLiteral("place")), QStringLiteral("ISTANBUL"));
        QCOMPARE(fieldOf(config, QStringLiteral("dst")), QStringLiteral("auto"));
        QCOMPARE(fieldOf(config, QStringLiteral("web")), QStringLiteral("127.0.0.1:8780 [] []"));
        // Only asks for a value above zero, so the example's seconds can be changed without
        // touching this test.
        QVERIFY(config.options.motorWatch > 0.0);
    }
};

// Starts the test with a QCoreApplication, so it needs no display.
QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_serviceconfig.moc"
