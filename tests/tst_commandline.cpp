/*
 * Feeds argument lists to parseCommandLine() and checks the outcome: either a set of options or
 * one exact line of error text. Good lines are compared with a ProgramOptions filled in by the
 * row, and bad ones with the full message. Further tests hold the help text to the same bounds,
 * defaults and names that the parser applies, and follow parsed values into the run options. The
 * default locale and the TZ variable are shared by the whole process, so tests that change them
 * put them back before their first check, as a failed check returns at once.
 */
#include "app/commandline.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

class TestCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void acceptsGoodLines_data();
    void acceptsGoodLines();
    void refusesBadLines_data();
    void refusesBadLines();
    void helpWinsOverEverything_data();
    void helpWinsOverEverything();
    void numbersTakeThePointInAnyLocale();
    void helpStatesTheBoundsTheChecksApply_data();
    void helpStatesTheBoundsTheChecksApply();
    void runOptionsComeFromTheLine();
    void refusesATimeTheLocalClocksSkip();
    void helpListsEveryOptionAndDefault();
};

namespace {

// Cuts at spaces and drops empty pieces, and it knows no quotes. An argument that holds a space or
// is empty has to be built as a QStringList instead, as the rows for AFYON KARAHİSAR and for
// numbers with spaces do. Reading as UTF-8 keeps names such as günlük whole.
QStringList split(const char* line)
{
    return QString::fromUtf8(line).split(u' ', Qt::SkipEmptyParts);
}

// Without a time spec QDateTime uses local time, which is also what --sim-clock is expected to
// give.
QDateTime local(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// The web's options as one text the rows compare: "[::1]:8443 [10.8.0.0/24] [pano] control tls".
QString webText(const WebOptions& web)
{
    // With nothing set the text is "off [] []". Comparing texts lets a failed check print both
    // sides in readable form, but a web option that is left out of this text would not be compared
    // at all.
    QStringList networks;
    for (const Network& network : web.allowed)
        networks.append(network.text());
    // The form of arg() with several values fills the places in one pass, so a percent sign inside
    // one value is not taken as a place for the next.
    return QStringLiteral("%1 [%2] [%3]%4%5")
        .arg(web.listen ? web.listen->text() : QStringLiteral("off"), networks.join(u','),
             web.names.join(u','), web.control ? QStringLiteral(" control") : QString(),
             web.tls ? QStringLiteral(" tls") : QString());
}

} // namespace

void TestCommandLine::acceptsGoodLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ProgramOptions>("expected");

    // Expected values start from the defaults and set just what the line gives, so an option that
    // also changes some other compared field fails its row.
    const ProgramOptions defaults;
    QTest::newRow("nothing: the simulated tracker") << QStringList() << defaults;

    ProgramOptions port;
    port.portDevice = QStringLiteral("/dev/parport0");
    QTest::newRow("real port") << split("--port /dev/parport0") << port;
    // The row above already holds its own copy, so the same object can be changed for the next
    // one. Fields not reset here carry over, which matters wherever an object is used again below.
    port.portDevice = QStringLiteral("/dev/parport1");
    QTest::newRow("real port after =") << split("--port=/dev/parport1") << port;

    ProgramOptions sim;
    sim.simSpeed = 2.5;
    sim.simForwardLimit = 180.0;
    sim.simLog = QStringLiteral("state.log");
    sim.simClock = local(2024, 6, 21, 5, 30, 0);
    sim.simClockRate = 60.0;
    QTest::newRow("every number, both forms")
        << split("--sim-speed 2.5 --sim-forward-limit=180 --sim-log state.log "
                 "--sim-clock=2024-06-21T05:30:00 --sim-clock-rate 60")
        << sim;

    // 24.1 lies just above the home angle, which is itself refused, while 1000000 is the largest
    // rate allowed. ".5" shows that a number needs no digit before the point.
    ProgramOptions bounds;
    bounds.simSpeed = 0.5;
    bounds.simForwardLimit = 24.1;
    bounds.simClockRate = 1e6;
    QTest::newRow("near the bounds")
        << split("--sim-speed .5 --sim-forward-limit 24.1 --sim-clock-rate=1000000") << bounds;

    // +1.5E2 is 150 and 2.5E-1 is 0.25. Sign, capital E and negative exponent are all taken.
    ProgramOptions forms;
    forms.simSpeed = 10.0;
    forms.simForwardLimit = 150.0;
    forms.simClockRate = 0.25;
    QTest::newRow("exponents and a plus sign")
        << split("--sim-speed 1e1 --sim-forward-limit=+1.5E2 --sim-clock-rate 2.5E-1") << forms;
    // 1.e2 is 100 and 600e-1 is 60, so a bare point before the exponent is fine as well.
    forms.simSpeed = 3.0;
    forms.simForwardLimit = 100.0;
    forms.simClockRate = 60.0;
    QTest::newRow("more number forms")
        << split("--sim-speed=+3 --sim-forward-limit 1.e2 --sim-clock-rate=600e-1") << forms;

    // The list keeps the order of the line. Faults on different switches may be combined; the two
    // opposite faults of one switch may not, as a bad row below shows.
    ProgramOptions faults;
    faults.simFaults =
        QStringList{QStringLiteral("forward-stuck-closed"), QStringLiteral("home-stuck-open"),
                    QStringLiteral("second-writer")};
    QTest::newRow("faults in order, different switches")
        << split("--sim-fault forward-stuck-closed --sim-fault=home-stuck-open "
                 "--sim-fault second-writer")
        << faults;

    // After a space, an option-like word is taken as the next option and the value counts as
    // missing. After the equals sign the value is taken as it stands, which is how a file name
    // with a leading dash can be given.
    ProgramOptions oddLog;
    oddLog.simLog = QStringLiteral("-state.log");
    QTest::newRow("a dash-led file name after =") << split("--sim-log=-state.log") << oddLog;

    ProgramOptions guarded;
    guarded.portDevice = QStringLiteral("/dev/parport0");
    guarded.motorWatch = 0.75;
    guarded.unattended = true;
    // The watch and the unattended mode belong to the program and not to the simulator, so they go
    // with a real port, where a --sim option would be refused.
    QTest::newRow("the watch and unattended, with a real port")
        << split("--port /dev/parport0 --motor-watch 0.75 --unattended") << guarded;
    guarded.portDevice.reset();
    guarded.motorWatch = 2.0;
    // The lambda is called on the spot. It adds the speed to a copy, so guarded itself stays
    // without it.
    QTest::newRow("the watch after =, in simulation")
        << split("--unattended --sim-speed 3 --motor-watch=2") << [&] {
               ProgramOptions options = guarded;
               options.simSpeed = 3.0;
               return options;
           }();

    ProgramOptions gpio;
    gpio.gpioChip = QStringLiteral("gpiochip0");
    // The lines stand in the order d0, d1, s3, s4, s5, whatever their order on the command line.
    gpio.gpioLines = GpioLineMap{{17}, {27}, {22}, {23}, {24}};
    QTest::newRow("gpio chip and its lines")
        << split("--port gpio:gpiochip0 --gpio-lines d0=17,d1=27,s3=22,s4=23,s5=24") << gpio;
    gpio.gpioChip = QStringLiteral("/dev/gpiochip4");
    // Each entry is offset, active low, bias, as the next row's line shows: s4=13:down:low becomes
    // {13, true, PullDown}. Offset 0 is a real line and must not be read as missing.
    gpio.gpioLines = GpioLineMap{
        {5, true}, {6}, {0, false, GpioBias::PullUp}, {13, true, GpioBias::PullDown}, {26, true}};
    QTest::newRow("gpio flags, any order of lines and flags")
        << split("--gpio-lines=s5=26:low,s3=0:up,d1=6,d0=5:low,s4=13:down:low "
                 "--port=gpio:/dev/gpiochip4")
        << gpio;
    // The bit number is held twice, once from --heartbeat and once from the map's d4, and the two
    // have to agree. The line's offset and its low flag come from the map alone.
    gpio.heartbeat = 4;
    gpio.gpioLines->heartbeatBit = 4;
    gpio.gpioLines->heartbeat = {16, true};
    QTest::newRow("gpio lines with the heartbeat's line")
        << split("--heartbeat d4 --gpio-lines=s5=26:low,s3=0:up,d1=6,d4=16:low,d0=5:low,"
                 "s4=13:down:low --port=gpio:/dev/gpiochip4")
        << gpio;

    ProgramOptions beating;
    beating.heartbeat = 2;
    beating.simWatchdog = 0.05;
    QTest::newRow("a heartbeat and the simulator's watchdog")
        << split("--heartbeat d2 --sim-watchdog 0.05") << beating;
    beating.heartbeat = 6;
    // Back to the value expected when --sim-watchdog is not given. It has to be reset, because the
    // watchdog is refused beside a real port while the heartbeat is welcome there.
    beating.simWatchdog = 0.0;
    beating.portDevice = QStringLiteral("/dev/parport0");
    QTest::newRow("a heartbeat on the real port")
        << split("--port /dev/parport0 --heartbeat=d6") << beating;

    ProgramOptions journal;
    journal.journal = QStringLiteral("/var/tmp/günlük");
    QTest::newRow("a journal") << split("--journal /var/tmp/günlük") << journal;
    // The largest number of days allowed. The option also stands before --journal here, so its
    // need for a journal cannot be judged until the whole line is read.
    journal.journalDays = 36500;
    QTest::newRow("a journal kept a hundred years")
        << split("--journal-days=36500 --journal=/var/tmp/günlük") << journal;
    ProgramOptions noJournal;
    noJournal.noJournal = true;
    QTest::newRow("no journal") << split("--no-journal") << noJournal;

    ProgramOptions automatic;
    automatic.automatic = true;
    automatic.unattended = true;
    automatic.place = QStringLiteral("AFYON KARAHİSAR");
    // Zones are kept in minutes, so +3 becomes 180.
    automatic.zoneMinutes = 180;
    automatic.daylightSaving = 0;
    QTest::newRow("automatic start at a listed place")
        << QStringList{QStringLiteral("--automatic"),     QStringLiteral("--place"),
                       QStringLiteral("AFYON KARAHİSAR"), QStringLiteral("--zone=+3"),
                       QStringLiteral("--dst"),           QStringLiteral("0"),
                       QStringLiteral("--unattended")}
        << automatic;
    ProgramOptions west;
    // Latitude and longitude stay as the texts that were typed, exponent included, while the zone
    // is turned into minutes: -03:30 is -(3 * 60 + 30) = -210. A value with a leading minus is
    // accepted after a space too.
    west.latitude = QStringLiteral("-33.9");
    west.longitude = QStringLiteral("-151.2e0");
    west.zoneMinutes = -210;
    west.daylightSaving = 2;
    QTest::newRow("a place by its numbers, west and south")
        << split("--lat -33.9 --lon=-151.2e0 --zone -03:30 --dst=2") << west;
    // All the limits belong to the valid range: 90 and -90, 180 and -180, and zones from -12:00 to
    // +14:00, which is 840 minutes.
    ProgramOptions globe;
    globe.latitude = QStringLiteral("90");
    globe.longitude = QStringLiteral("-180");
    globe.zoneMinutes = 14 * 60;
    QTest::newRow("the ends of the globe and of the zones")
        << split("--lat=90 --lon -180 --zone +14:00") << globe;
    globe.latitude = QStringLiteral("-90");
    globe.longitude = QStringLiteral("180.0");
    globe.zoneMinutes = -12 * 60;
    QTest::newRow("the other ends") << split("--lat -90 --lon 180.0 --zone -12") << globe;
    ProgramOptions quarter;
    // 5 * 60 + 45 = 345. A zone and daylight saving may be given without a place.
    quarter.zoneMinutes = 345;
    quarter.daylightSaving = 1;
    QTest::newRow("a three-quarter-hour zone alone") << split("--zone +05:45 --dst 1") << quarter;
    ProgramOptions named;
    // A named zone fills zoneName and leaves zoneMinutes as it was. "auto" sets a flag of its own,
    // while a digit goes into daylightSaving, as the next row shows.
    named.zoneName = QStringLiteral("Europe/Berlin");
    named.automaticDaylightSaving = true;
    QTest::newRow("a zone's name, its summer time")
        << split("--zone Europe/Berlin --dst auto") << named;
    named.automaticDaylightSaving = false;
    named.daylightSaving = 0;
    QTest::newRow("a zone's name, daylight saving by hand")
        << split("--zone=Europe/Berlin --dst 0") << named;

    ProgramOptions start;
    start.simStartAngle = 100.0;
    QTest::newRow("the simulated panel out") << split("--sim-start-angle 100") << start;
    // The home angle is a valid start here, although --sim-forward-limit has to lie above it.
    start.simStartAngle = 24.0;
    QTest::newRow("the simulated panel at home") << split("--sim-start-angle=2.4e1") << start;
    // Start and forward limit may be equal; a start beyond the limit is refused.
    start.simStartAngle = 150.0;
    start.simForwardLimit = 150.0;
    QTest::newRow("the simulated panel at a forward end given after it")
        << split("--sim-start-angle 150 --sim-forward-limit 150") << start;

    ProgramOptions midnight;
    midnight.simClock = local(2024, 12, 31, 23, 59, 59);
    QTest::newRow("last second of the year")
        << split("--sim-clock 2024-12-31T23:59:59") << midnight;

    ProgramOptions web;
    // The expected address and networks come from the program's own parsing functions, so these
    // rows check that each value reaches its field and not how an address is read.
    web.web.listen = parseListenAddress(QStringLiteral("127.0.0.1:8780")).address;
    QTest::newRow("the web on loopback alone") << split("--web 127.0.0.1:8780") << web;
    web.web.listen = parseListenAddress(QStringLiteral("[::1]:8443")).address;
    web.web.allowed = *parseAllowedNetworks(QStringLiteral("10.8.0.0/24,fd00::/8")).networks;
    // Names are put in lower case before repeats are dropped, so Tracker.LAN and tracker.lan
    // become one entry that keeps the place of the first.
    web.web.names = QStringList{QStringLiteral("tracker.lan"), QStringLiteral("pano")};
    web.web.control = true;
    web.web.tls = true;
    QTest::newRow("the web with every option, names in lower case once")
        << split("--web-tls --web-name=Tracker.LAN,pano,tracker.lan --web=[::1]:8443 "
                 "--web-allow 10.8.0.0/24,fd00::/8 --web-control")
        << web;
    ProgramOptions key;
    // The key options work without --web, unlike --web-tls and its kind, which are refused alone.
    key.keyAction = WebKeyAction::Show;
    QTest::newRow("the key shown, with no web") << split("--show-key") << key;
    key.keyAction = WebKeyAction::Renew;
    key.portDevice = QStringLiteral("/dev/parport0");
    QTest::newRow("a new key, among other options")
        << split("--port /dev/parport0 --new-key") << key;
}

// The error is compared first, so a good line that was refused shows the parser's own reason.
// Fields are compared one by one to name the one that differs, which means a new field of
// ProgramOptions goes unchecked until it gets a line here.
void TestCommandLine::acceptsGoodLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(ProgramOptions, expected);

    const ParseResult result = parseCommandLine(arguments);
    QCOMPARE(result.error, QString());
    QVERIFY(result.options.has_value());
    const ProgramOptions& got = *result.options;
    QCOMPARE(got.portDevice, expected.portDevice);
    QCOMPARE(got.gpioChip, expected.gpioChip);
    QVERIFY(got.gpioLines == expected.gpioLines);
    QCOMPARE(got.simSpeed, expected.simSpeed);
    QCOMPARE(got.simForwardLimit, expected.simForwardLimit);
    QCOMPARE(got.simLog, expected.simLog);
    QCOMPARE(got.simClock, expected.simClock);
    // Two QDateTime values are equal when they mean the same instant, so a UTC time could pass the
    // comparison above. The time spec is therefore checked by itself.
    if (got.simClock)
        QCOMPARE(got.simClock->timeSpec(), Qt::LocalTime);
    QCOMPARE(got.simClockRate, expected.simClockRate);
    QCOMPARE(got.simFaults, expected.simFaults);
    QCOMPARE(got.motorWatch, expected.motorWatch);
    QCOMPARE(got.unattended, expected.unattended);
    QCOMPARE(got.heartbeat, expected.heartbeat);
    QCOMPARE(got.journal, expected.journal);
    QCOMPARE(got.noJournal, expected.noJournal);
    QCOMPARE(got.journalDays, expected.journalDays);
    QCOMPARE(got.simWatchdog, expected.simWatchdog);
    QCOMPARE(got.simStartAngle, expected.simStartAngle);
    QCOMPARE(got.automatic, expected.automatic);
    QCOMPARE(got.place, expected.place);
    QCOMPARE(got.latitude, expected.latitude);
    QCOMPARE(got.longitude, expected.longitude);
    QCOMPARE(got.zoneMinutes, expected.zoneMinutes);
    QCOMPARE(got.daylightSaving, expected.daylightSaving);
    QCOMPARE(got.zoneName, expected.zoneName);
    QCOMPARE(got.automaticDaylightSaving, expected.automaticDaylightSaving);
    QCOMPARE(webText(got.web), webText(expected.web));
    QCOMPARE(got.keyAction, expected.keyAction);
    QCOMPARE(got.help, false);
}

void TestCommandLine::refusesBadLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // Shared by rows for different options. arg() works on a new QString each time, so the place
    // for the value stays in the template.
    const char* notNumber = "'%1' is not a number (write it with a point, e.g. 2.5)";
    const QString notDate =
        QStringLiteral("--sim-clock: '%1' is not a date and time of the form YYYY-MM-DDTHH:MM:SS");

    QTest::newRow("unknown option") << split("--speed 3") << "unknown option '--speed'";
    // The message names the option without the part after the equals sign.
    QTest::newRow("unknown option with =") << split("--bogus=1") << "unknown option '--bogus'";
    QTest::newRow("unknown short option") << split("-v") << "unknown option '-v'";
    // The double dash does not end the options here, as it does in many programs; it is refused
    // like any unknown name.
    QTest::newRow("lone double dash") << split("--") << "unknown option '--'";
    QTest::newRow("stray argument")
        << split("/dev/parport0") << "unexpected argument '/dev/parport0'";
    QTest::newRow("stray after a value") << split("--sim-speed 2 3") << "unexpected argument '3'";
    QTest::newRow("help with a value") << split("--help=yes") << "--help takes no value";

    QTest::newRow("missing value at the end") << split("--port") << "--port needs a value (DEVICE)";
    // The next option is not swallowed as a file name. Without this rule the log would go to a
    // file called --sim-speed and the speed would be a stray argument.
    QTest::newRow("missing value before an option")
        << split("--sim-log --sim-speed 2") << "--sim-log needs a value (FILE)";
    // Nothing after the equals sign counts as a missing value, not as an empty text that is no
    // number.
    QTest::newRow("empty value after =")
        << split("--sim-speed=") << "--sim-speed needs a value (DEG_PER_S)";

    QTest::newRow("decimal comma")
        << split("--sim-speed 2,5")
        << QStringLiteral("--sim-speed: ") + QString::fromUtf8(notNumber).arg("2,5");
    // Not numbers however they are read: words, junk, other notations.
    const QList<std::pair<const char*, QString>> notNumbers{
        {"infinity", "inf"},
        {"negative infinity", "-inf"},
        {"not a number", "nan"},
        {"word", "far"},
        {"exponent without digits", "1e"},
        {"exponent without a mantissa", "e5"},
        {"trailing junk", "2.5x"},
        {"trailing junk after an exponent", "1e1s"},
        {"two points", "1.2.3"},
        {"hexadecimal", "0x10"},
        {"sign alone", "+"},
        {"two signs", "+-3"},
        {"leading space", " 3"},
        {"trailing space", "3 "},
        {"digits of another script", QStringLiteral("\u0663")}, // Arabic-Indic three
    };
    // Built as a list and with the equals sign, because split() would drop the spaces that two of
    // these rows are about.
    for (const auto& [row, value] : notNumbers)
        QTest::newRow(row) << QStringList{QStringLiteral("--sim-speed=") + value}
                           << QStringLiteral("--sim-speed: ") +
                                  QString::fromUtf8(notNumber).arg(value);

    const char* speedRange = "must be greater than 0 and at most 360";
    // A minus with a digit is read as the option's value and not as an unknown option, so the user
    // is told the range.
    QTest::newRow("negative speed")
        << split("--sim-speed -1") << QStringLiteral("--sim-speed: '-1' ") + speedRange;
    QTest::newRow("negative speed with an exponent")
        << split("--sim-speed -1e1") << QStringLiteral("--sim-speed: '-1e1' ") + speedRange;
    QTest::newRow("zero speed") << split("--sim-speed=0.0")
                                << QStringLiteral("--sim-speed: '0.0' ") + speedRange;
    // Too small for a double means it comes out as zero, and the next row's value is too large to
    // be finite. Both are well-formed numbers, so they get the range message with the text as
    // typed.
    QTest::newRow("speed too small for a double")
        << split("--sim-speed 1e-999") << QStringLiteral("--sim-speed: '1e-999' ") + speedRange;
    QTest::newRow("speed too large for a double")
        << split("--sim-speed 1e999") << QStringLiteral("--sim-speed: '1e999' ") + speedRange;
    // The limit must lie strictly above home. At 24 the simulated tracker would have no way to
    // travel.
    QTest::newRow("forward limit at home")
        << split("--sim-forward-limit 24")
        << "--sim-forward-limit: '24' must be above the home angle 24 and at most 180";
    QTest::newRow("forward limit past flat")
        << split("--sim-forward-limit 180.5")
        << "--sim-forward-limit: '180.5' must be above the home angle 24 and at most 180";
    QTest::newRow("rate 0") << split("--sim-clock-rate 0")
                            << "--sim-clock-rate: '0' must be greater than 0 and at most 1000000";
    QTest::newRow("rate too high")
        << split("--sim-clock-rate 1000001")
        << "--sim-clock-rate: '1000001' must be greater than 0 and at most 1000000";
    QTest::newRow("rate too high with an exponent")
        << split("--sim-clock-rate=1e7")
        << "--sim-clock-rate: '1e7' must be greater than 0 and at most 1000000";

    // 2023 is not a leap year.
    QTest::newRow("no such day") << split("--sim-clock 2023-02-29T12:00:00")
                                 << notDate.arg("2023-02-29T12:00:00");
    // ISO 8601 knows 24:00 as the end of a day, but this option does not take it.
    QTest::newRow("hour 24") << split("--sim-clock 2024-06-21T24:00:00")
                             << notDate.arg("2024-06-21T24:00:00");
    QTest::newRow("date only") << split("--sim-clock=2024-06-21") << notDate.arg("2024-06-21");
    // Month and hour need two digits each, as the form in the message shows.
    QTest::newRow("short fields") << split("--sim-clock 2024-6-21T5:30:00")
                                  << notDate.arg("2024-6-21T5:30:00");
    // The simulated clock runs in local time, so a zone mark is refused and not ignored.
    QTest::newRow("with a zone") << split("--sim-clock 2024-06-21T05:30:00Z")
                                 << notDate.arg("2024-06-21T05:30:00Z");

    QTest::newRow("unknown fault")
        << split("--sim-fault motor-on")
        << "--sim-fault: unknown fault 'motor-on' (one of reed-stuck, home-stuck-open, "
           "home-stuck-closed, forward-stuck-open, forward-stuck-closed, second-writer)";
    QTest::newRow("same fault twice") << split("--sim-fault reed-stuck --sim-fault=reed-stuck")
                                      << "--sim-fault reed-stuck given twice";
    // The message names the fault that came later on the line first, then the one it clashes with.
    QTest::newRow("switch stuck both ways")
        << split("--sim-fault forward-stuck-open --sim-fault forward-stuck-closed")
        << "--sim-fault forward-stuck-closed cannot be used with --sim-fault forward-stuck-open";

    QTest::newRow("speed twice") << split("--sim-speed 2 --sim-speed=3")
                                 << "--sim-speed given twice";
    QTest::newRow("port twice") << split("--port /dev/parport0 --port /dev/parport1")
                                << "--port given twice";

    const char* withPort =
        " cannot be used with --port: the simulation options apply only to the simulated tracker";
    // The clash is found whichever option comes first. Where several simulation options are given,
    // the message names the first of them on the line, as the next row shows with --sim-fault
    // before --sim-log.
    QTest::newRow("sim option after port")
        << split("--port /dev/parport0 --sim-speed 2")
        << QStringLiteral("--sim-speed") + QLatin1String(withPort);
    QTest::newRow("sim option before port")
        << split("--sim-fault reed-stuck --sim-log=x --port=/dev/parport0")
        << QStringLiteral("--sim-fault") + QLatin1String(withPort);
    QTest::newRow("clock with port")
        << split("--sim-clock-rate 60 --port /dev/parport0")
        << QStringLiteral("--sim-clock-rate") + QLatin1String(withPort);

    const QString lines = QStringLiteral("--gpio-lines d0=17,d1=27,s3=22,s4=23,s5=24");
    // Puts a map behind an otherwise good port. A map has no spaces, so it stays one argument.
    const auto gpio = [](const char* map) {
        return split("--port gpio:gpiochip0 --gpio-lines") << QString::fromLatin1(map);
    };
    QTest::newRow("gpio lines without a gpio port")
        << split(qPrintable(lines)) << "--gpio-lines needs --port gpio:CHIP";
    QTest::newRow("gpio lines with a parallel port")
        << split("--port /dev/parport0") + split(qPrintable(lines))
        << "--gpio-lines needs --port gpio:CHIP";
    QTest::newRow("gpio port without a chip")
        << split("--port gpio:") + split(qPrintable(lines))
        << "--port gpio: needs a chip after 'gpio:' (e.g. gpio:gpiochip0)";
    QTest::newRow("gpio port without lines")
        << split("--port gpio:gpiochip0")
        << "--port gpio:gpiochip0 needs --gpio-lines (e.g. d0=17,d1=27,s3=22,s4=23,s5=24)";
    // Pull-ups and pull-downs shape what an input reads when nothing drives it. The outputs d0 and
    // d1 take the low flag alone, and the heartbeat's line follows the same rule further down.
    QTest::newRow("pull-up on an output")
        << gpio("d0=17:up,d1=27,s3=22,s4=23,s5=24")
        << "--gpio-lines: d0 is an output: :up applies only to the inputs s3, s4 and s5";
    QTest::newRow("pull-down on an output")
        << gpio("d0=17,d1=27:low:down,s3=22,s4=23,s5=24")
        << "--gpio-lines: d1 is an output: :down applies only to the inputs s3, s4 and s5";
    QTest::newRow("a flag twice") << gpio("d0=17,d1=27,s3=22:low:low,s4=23,s5=24")
                                  << "--gpio-lines: s3: :low given twice";
    QTest::newRow("pull-up and pull-down") << gpio("d0=17,d1=27,s3=22,s4=23:up:down,s5=24")
                                           << "--gpio-lines: s4: :up cannot be used with :down";
    QTest::newRow("an unknown flag")
        << gpio("d0=17,d1=27,s3=22,s4=23,s5=24:high")
        << "--gpio-lines: s5: unknown flag ':high' (:low; :up or :down on an input)";
    QTest::newRow("two lines on one offset")
        << gpio("d0=17,d1=27,s3=22,s4=17,s5=24")
        << "--gpio-lines: d0 and s4 are both on line 17: each tracker line needs a line of its own";
    // The heartbeat's line takes part in the check for shared offsets, so it can never sit on a
    // drive's line.
    QTest::newRow("the heartbeat on a drive's offset")
        << split("--heartbeat d2") + gpio("d0=17,d1=27,d2=27,s3=22,s4=23,s5=24")
        << "--gpio-lines: d1 and d2 are both on line 27: each tracker line needs a line of its own";
    // Offsets are plain decimal digits. 0x11 is not read as 17, and a plus sign is refused as
    // well, although --sim-speed takes one.
    QTest::newRow("a hexadecimal offset")
        << gpio("d0=0x11,d1=27,s3=22,s4=23,s5=24")
        << "--gpio-lines: d0: '0x11' is not a decimal line offset (e.g. d0=17)";
    QTest::newRow("a signed offset")
        << gpio("d0=17,d1=+27,s3=22,s4=23,s5=24")
        << "--gpio-lines: d1: '+27' is not a decimal line offset (e.g. d1=17)";
    // An entry without an equals sign is treated as a name with an empty offset, hence the empty
    // quotes in the message.
    QTest::newRow("no offset") << gpio("d0,d1=27,s3=22,s4=23,s5=24")
                               << "--gpio-lines: d0: '' is not a decimal line offset (e.g. d0=17)";
    QTest::newRow("an unknown name")
        << gpio("d0=17,d1=27,s3=22,s4=23,s6=24")
        << "--gpio-lines: unknown line 's6' (one of d0, d1, s3, s4, s5, and the heartbeat's "
           "line, d2 to d6)";
    // The empty piece between two commas is an error and is not skipped.
    QTest::newRow("an empty entry") << gpio("d0=17,,d1=27,s3=22,s4=23,s5=24")
                                    << "--gpio-lines: unknown line '' (one of d0, d1, s3, s4, "
                                       "s5, and the heartbeat's line, d2 to d6)";
    QTest::newRow("the held-high line in the map")
        << gpio("d0=17,d1=27,d7=4,s3=22,s4=23,s5=24")
        << "--gpio-lines: unknown line 'd7' (one of d0, d1, s3, s4, s5, and the heartbeat's "
           "line, d2 to d6)";
    QTest::newRow("a line twice") << gpio("d0=17,d1=27,s3=22,s4=23,s5=24,d0=5")
                                  << "--gpio-lines: d0 given twice";
    QTest::newRow("a line missing")
        << gpio("d0=17,d1=27,s3=22,s5=24")
        << "--gpio-lines: s4 is missing (d0, d1, s3, s4 and s5 are all needed)";
    // The map and --heartbeat have to tell the same story. This row and the next two cover a line
    // without the option, the option without a line, and two different lines.
    QTest::newRow("the heartbeat's line without its option")
        << gpio("d0=17,d1=27,d2=4,s3=22,s4=23,s5=24")
        << "--gpio-lines: d2 is a heartbeat line, and needs --heartbeat d2";
    QTest::newRow("the option without the heartbeat's line")
        << gpio("d0=17,d1=27,s3=22,s4=23,s5=24") + split("--heartbeat d2")
        << "--heartbeat d2 needs its line in --gpio-lines on a GPIO chip (e.g. d2=4)";
    QTest::newRow("the map's heartbeat is not the option's")
        << split("--heartbeat d2") + gpio("d0=17,d1=27,d3=4,s3=22,s4=23,s5=24")
        << "--gpio-lines: d3 is not the heartbeat line (--heartbeat d2)";
    // Two different heartbeat names are told apart from one name given twice, which the next row
    // refuses with the usual message for repeats.
    QTest::newRow("two heartbeat lines")
        << gpio("d0=17,d1=27,d2=4,d3=5,s3=22,s4=23,s5=24") + split("--heartbeat d2")
        << "--gpio-lines: d2 and d3: there is only one heartbeat line";
    QTest::newRow("the heartbeat's line twice")
        << gpio("d0=17,d1=27,d2=4,d2=5,s3=22,s4=23,s5=24") + split("--heartbeat d2")
        << "--gpio-lines: d2 given twice";
    QTest::newRow("a pull-up on the heartbeat's line")
        << gpio("d0=17,d1=27,d2=4:up,s3=22,s4=23,s5=24") + split("--heartbeat d2")
        << "--gpio-lines: d2 is an output: :up applies only to the inputs s3, s4 and s5";
    // A GPIO chip counts as a real port, so the simulation options are refused in the same words.
    QTest::newRow("a simulation option with a gpio port")
        << gpio("d0=17,d1=27,s3=22,s4=23,s5=24") + split("--sim-speed 2")
        << QStringLiteral("--sim-speed") + QLatin1String(withPort);

    // d0 and d1 drive the motor and d7 is held high, which leaves d2 to d6. The d is part of the
    // value, so a bare 2 is refused too.
    QTest::newRow("a heartbeat on a drive line")
        << split("--heartbeat d1") << "--heartbeat: 'd1' is not a data line from d2 to d6";
    QTest::newRow("a heartbeat on the held-high line")
        << split("--heartbeat d7") << "--heartbeat: 'd7' is not a data line from d2 to d6";
    QTest::newRow("a heartbeat by number")
        << split("--heartbeat 2") << "--heartbeat: '2' is not a data line from d2 to d6";
    QTest::newRow("a watchdog without a heartbeat")
        << split("--sim-watchdog 0.05") << "--sim-watchdog needs --heartbeat: it watches that line";
    // The heartbeat is fine on a real port. What is refused is the simulator's watchdog, although
    // the line it watches is there.
    QTest::newRow("a watchdog with the real port")
        << split("--port /dev/parport0 --heartbeat d2 --sim-watchdog 0.05")
        << QStringLiteral("--sim-watchdog") + QLatin1String(withPort);

    const char* const wholeDays = "must be a whole number from 1 to 36500";
    QTest::newRow("journal days without a journal")
        << split("--journal-days 30") << "--journal-days needs --journal";
    // Stricter than the other numbers: no sign, no point, no exponent. The last value does not fit
    // in 32 bits and must be refused, not wrapped round into the range.
    for (const char* days : {"0", "36501", "1.5", "-3", "+3", "1e2", "30d", "99999999999"})
        QTest::newRow(qPrintable(QStringLiteral("journal days %1").arg(days)))
            << split("--journal j") +
                   QStringList{QStringLiteral("--journal-days"), QString::fromLatin1(days)}
            << QStringLiteral("--journal-days: '%1' %2").arg(days, wholeDays);
    QTest::newRow("a journal and no journal")
        << split("--no-journal --journal j") << "--journal cannot be used with --no-journal";
    QTest::newRow("a journal without a folder")
        << QStringList{QStringLiteral("--journal=")} << "--journal needs a value (DIR)";

    QTest::newRow("unattended with a value")
        << split("--unattended=yes") << "--unattended takes no value";
    QTest::newRow("unattended twice")
        << split("--unattended --unattended") << "--unattended given twice";
    QTest::newRow("a watch without its seconds")
        << split("--motor-watch --unattended") << "--motor-watch needs a value (SECONDS)";
    // The place's values refused as the calculator tool refuses them.
    const QString zoneRange = QStringLiteral(
        "is not an offset from -12:00 to +14:00 in whole, half or three-quarter hours");
    // These cover hours past either end, minutes that are no quarter step (:20) or no minutes at
    // all (:60), a missing digit, and text after the number. A value that starts with a sign or
    // digit is judged as an offset here; those that start otherwise are tried as zone names
    // further down.
    for (const char* zone : {"+15", "-13", "+14:30", "+05:20", "+5:3", "+05:60", "+02 ", "2h"})
        QTest::newRow(qPrintable(QStringLiteral("zone %1").arg(zone)))
            << QStringList{QStringLiteral("--zone=") + QLatin1String(zone)}
            << QStringLiteral("--zone: '%1' %2").arg(QLatin1String(zone), zoneRange);
    for (const char* dst : {"3", "-1", "1.0", "one", "35791395"})
        QTest::newRow(qPrintable(QStringLiteral("dst %1").arg(dst)))
            << QStringList{QStringLiteral("--dst=") + QLatin1String(dst)}
            << QStringLiteral("--dst: '%1' is not 0, 1 or 2").arg(QLatin1String(dst));
    QTest::newRow("latitude past the pole")
        << split("--lat 90.5 --lon 0") << "--lat: '90.5' is not a latitude from -90 to 90";
    QTest::newRow("longitude past the date line")
        << split("--lat 0 --lon -180.01") << "--lon: '-180.01' is not a longitude from -180 to 180";
    QTest::newRow("latitude with a comma")
        << split("--lat 39,9 --lon 32") << "--lat: '39,9' is not a valid floating point value";
    QTest::newRow("longitude a word")
        << split("--lat 39 --lon east") << "--lon: 'east' is not a valid floating point value";
    // Half a position is refused at once and not filled up with a default for the other number.
    QTest::newRow("latitude without longitude")
        << split("--lat 39") << "--lat needs --lon: give both, or --place";
    QTest::newRow("longitude without latitude")
        << split("--lon 32 --zone +2") << "--lon needs --lat: give both, or --place";
    QTest::newRow("a name and numbers") << split("--lat 39 --place ANKARA --lon 32")
                                        << "--place cannot be used with --lat and --lon";
    QTest::newRow("a zone twice") << split("--zone +2 --zone +3") << "--zone given twice";
    // Zone names are matched exactly: the region is needed and letter case counts. Z is not taken
    // as UTC, and a text that looks like a path is just an unknown name.
    for (const char* name : {"Z", "Europe/Atlantis", "Berlin", "europe/berlin", "../etc/passwd"})
        QTest::newRow(qPrintable(QStringLiteral("zone named %1").arg(name)))
            << QStringList{QStringLiteral("--zone=") + QLatin1String(name)}
            << QStringLiteral("--zone: '%1' is neither an offset from -12:00 to +14:00 nor a "
                              "zone's name the system knows (Europe/Berlin)")
                   .arg(QLatin1String(name));
    // Summer time follows a region's rules, which a bare offset does not have. Leaving out --zone
    // gives the same message, since there is no named zone either.
    QTest::newRow("summer time of an offset")
        << split("--zone +2 --dst auto")
        << "--dst auto needs --zone with a zone's name (Europe/Berlin): an offset has no summer "
           "time of its own";
    QTest::newRow("summer time of no zone")
        << split("--dst auto")
        << "--dst auto needs --zone with a zone's name (Europe/Berlin): an "
           "offset has no summer time of its own";
    QTest::newRow("a place without its name")
        << split("--place --automatic") << "--place needs a value (NAME)";
    QTest::newRow("automatic with a value")
        << split("--automatic=yes") << "--automatic takes no value";
    // The second place holds the forward limit in force for that line: 156 by default, or the one
    // given.
    const QString startRange =
        QStringLiteral("--sim-start-angle: '%1' must be from the home angle 24 to the forward "
                       "limit %2");
    QTest::newRow("start angle short of home")
        << split("--sim-start-angle 23.9") << startRange.arg("23.9", "156");
    QTest::newRow("start angle past the forward end")
        << split("--sim-start-angle 156.01") << startRange.arg("156.01", "156");
    // 120 would pass against the default 156. It fails because the limit of 100 later on the line
    // counts, so this check has to wait until all options are read.
    QTest::newRow("start angle past a forward end given after it")
        << split("--sim-start-angle 120 --sim-forward-limit 100") << startRange.arg("120", "100");
    QTest::newRow("start angle too large for a double")
        << split("--sim-start-angle 1e999") << startRange.arg("1e999", "156");
    QTest::newRow("start angle a word")
        << split("--sim-start-angle home")
        << QStringLiteral("--sim-start-angle: ") + QString::fromUtf8(notNumber).arg("home");
    QTest::newRow("start angle with the real port")
        << split("--port /dev/parport0 --sim-start-angle 100")
        << QStringLiteral("--sim-start-angle") + QLatin1String(withPort);

    // The web's options but --web shape a server that only --web starts.
    for (const char* line :
         {"--web-allow 10.8.0.0/24", "--web-name tracker.lan", "--web-control", "--web-tls"})
        QTest::newRow(qPrintable(QStringLiteral("%1 without --web").arg(line)))
            << split(line)
            << QStringLiteral("%1: needs --web ADDRESS:PORT").arg(split(line).first());
    // When several options lack --web, the first one on the line is named.
    QTest::newRow("the first web option given is told")
        << split("--web-tls --web-control") << "--web-tls: needs --web ADDRESS:PORT";
    QTest::newRow("the web at a host name")
        << split("--web localhost:8780")
        << "--web: 'localhost:8780' is a host name, not an address; give its address (e.g. "
           "127.0.0.1:8780)";
    QTest::newRow("the web on port 0") << split("--web 127.0.0.1:0")
                                       << "--web: '127.0.0.1:0': the port is not a number from 1 "
                                          "to 65535";
    QTest::newRow("a network with host bits")
        << split("--web 0.0.0.0:8780 --web-allow 10.8.0.0/24,10.9.0.1/24")
        << "--web-allow: '10.9.0.1/24' has bits set past its prefix; the network is 10.9.0.0/24";
    QTest::newRow("a host name with a port")
        << split("--web 0.0.0.0:8780 --web-name tracker.lan:8780")
        << "--web-name: 'tracker.lan:8780' is not a host name (letters, digits, '-' and '.', with "
           "no port)";
    QTest::newRow("the web without its address")
        << split("--web --web-tls") << "--web needs a value (ADDRESS:PORT)";
    QTest::newRow("the web twice")
        << split("--web 127.0.0.1:8780 --web=127.0.0.1:8781") << "--web given twice";
    QTest::newRow("networks twice")
        << split("--web 0.0.0.0:8780 --web-allow 10.8.0.0/24 --web-allow 10.9.0.0/24")
        << "--web-allow given twice";
    QTest::newRow("tls twice") << split("--web 127.0.0.1:8780 --web-tls --web-tls")
                               << "--web-tls given twice";
    QTest::newRow("control with a value")
        << split("--web 127.0.0.1:8780 --web-control=yes") << "--web-control takes no value";
    // The message keeps its own order of names, whichever option came first.
    QTest::newRow("the key shown and made anew")
        << split("--new-key --show-key") << "--show-key and --new-key: give one";
    QTest::newRow("the key shown twice")
        << split("--show-key --show-key") << "--show-key given twice";

    // The bad number stands before the unknown option, so it is the one reported. Users mend one
    // fault at a time, from left to right.
    QTest::newRow("the first error is the one told")
        << split("--sim-speed x --bogus")
        << QStringLiteral("--sim-speed: ") + QString::fromUtf8(notNumber).arg("x");
}

// Options must be absent when there is an error, so a caller cannot start with a half-read line.
// The error also has to fit on one line.
void TestCommandLine::refusesBadLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    const ParseResult result = parseCommandLine(arguments);
    QVERIFY(!result.options.has_value());
    QCOMPARE(result.error, error);
    QVERIFY(!result.error.contains(u'\n'));
}

void TestCommandLine::helpWinsOverEverything_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("--help") << split("--help");
    QTest::newRow("-h") << split("-h");
    // Help is granted even when an error stands before it on the line, so the parser may not give
    // up at the first fault without looking for -h or --help.
    QTest::newRow("after an unknown option") << split("--bogus -h");
    QTest::newRow("before a bad value") << split("--help --sim-speed -1");
    QTest::newRow("with a port conflict") << split("--port /dev/parport0 --sim-speed 2 --help");
}

void TestCommandLine::helpWinsOverEverything()
{
    QFETCH(QStringList, arguments);

    const ParseResult result = parseCommandLine(arguments);
    QCOMPARE(result.error, QString());
    QVERIFY(result.options.has_value());
    QVERIFY(result.options->help);
}

void TestCommandLine::numbersTakeThePointInAnyLocale()
{
    // A default-constructed QLocale is the current default, kept here to be set back.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const ParseResult point =
        parseCommandLine(split("--sim-speed 2.5 --sim-clock-rate=1.5e1 --sim-forward-limit 1e2"));
    const ParseResult comma = parseCommandLine(split("--sim-speed 2,5"));
    // The help is built under the Turkish locale as well, where a number formatted by locale could
    // come out as 1.000.000.
    const QString help = commandLineHelp();
    // Restored before the first check, since a failed QVERIFY returns and would leave the Turkish
    // locale to the tests that follow.
    QLocale::setDefault(before);

    QVERIFY(point.options.has_value());
    QCOMPARE(point.options->simSpeed, 2.5);
    QCOMPARE(point.options->simClockRate, 15.0);
    QCOMPARE(point.options->simForwardLimit, 100.0);
    QVERIFY(!comma.options.has_value());
    QVERIFY(help.simplified().contains(QLatin1String("at most 1000000 (default 1)")));
}

void TestCommandLine::helpStatesTheBoundsTheChecksApply_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("accepted"); // at and just inside the bounds
    QTest::addColumn<QStringList>("refused");  // at and just outside them
    QTest::addColumn<QString>("bounds");       // as both the help and the error say them

    // The bounds are tried in more than one notation, so they apply to the value and not to its
    // text: 3.6e2 is exactly 360 and passes, while -0 is still zero and does not.
    QTest::newRow("--sim-speed") << "--sim-speed" << QStringList{"1e-3", "360", "3.6e2"}
                                 << QStringList{"0", "-0", "360.000001", "3.7e2"}
                                 << "greater than 0 and at most 360";
    QTest::newRow("--sim-forward-limit")
        << "--sim-forward-limit" << QStringList{"24.001", "180", "1.8E2"}
        << QStringList{"24", "2.4e1", "180.000001", "1e3"}
        << "above the home angle 24 and at most 180";
    QTest::newRow("--sim-clock-rate")
        << "--sim-clock-rate" << QStringList{"1e-3", "1e6", "1000000"}
        << QStringList{"0", "1000000.1", "1.000001e6"} << "greater than 0 and at most 1000000";
    // 0.01 itself is refused and 0.0101 is taken; at the upper end 3600 is still allowed.
    QTest::newRow("--motor-watch")
        << "--motor-watch" << QStringList{"0.0101", "0.5", "3600"}
        << QStringList{"0", "1e-10", "0.01", "3600.5", "1e4"} << "above 0.01 and at most 3600";
    // No value turns the guard off.
    QTest::newRow("--drive-guard")
        << "--drive-guard" << QStringList{"0.0501", "0.5", "10", "1e1"}
        << QStringList{"0", "-1", "0.05", "10.001", "1e9"} << "above 0.05 and at most 10";
}

// One text of the bounds serves both the error and the help, so neither can change without the
// other. Whoever moves a limit has to change the check, the message, the help and the row
// together.
void TestCommandLine::helpStatesTheBoundsTheChecksApply()
{
    QFETCH(QString, option);
    QFETCH(QStringList, accepted);
    QFETCH(QStringList, refused);
    QFETCH(QString, bounds);

    for (const QString& value : std::as_const(accepted)) {
        // Accepted values use the equals form and refused ones below use two arguments, so both
        // ways of giving a value pass through the checks, including negative ones after a space.
        const ParseResult result = parseCommandLine({option + u'=' + value});
        QVERIFY2(result.options.has_value(),
                 qPrintable(value + QStringLiteral(": ") + result.error));
    }
    for (const QString& value : std::as_const(refused))
        QCOMPARE(parseCommandLine({option, value}).error,
                 QStringLiteral("%1: '%2' must be %3").arg(option, value, bounds));

    // The option's own entry of the help, wherever its lines break.
    const QString help = commandLineHelp();
    // An entry starts on a new line after two spaces. The space after the name keeps out longer
    // options that begin the same, as --sim-clock would otherwise find --sim-clock-rate.
    const qsizetype start = help.indexOf(QStringLiteral("\n  ") + option + u' ');
    QVERIFY(start >= 0);
    const qsizetype end = help.indexOf(QStringLiteral("\n  -"), start + 1);
    // simplified() turns line breaks and indents into single spaces, so the bounds are found even
    // where the help wraps in the middle of them.
    const QString entry = help.mid(start, end - start).simplified();
    QVERIFY2(entry.contains(bounds + QStringLiteral(" (default ")), qPrintable(entry));
}

void TestCommandLine::runOptionsComeFromTheLine()
{
    using namespace std::chrono_literals;
    // Without the option there is no watch at all, not a watch of zero seconds. The drive guard,
    // in contrast, has a default of half a second.
    const RunOptions off = runOptionsOf(ProgramOptions());
    QVERIFY(!off.motorWatch.has_value());
    QVERIFY(!off.unattended);
    QCOMPARE(driveGuardTimeOf(ProgramOptions()), std::chrono::nanoseconds(500ms));

    ProgramOptions options;
    // A quarter has an exact binary form, so the change from seconds to nanoseconds gives exactly
    // 250 ms and can be compared without a tolerance.
    options.motorWatch = 0.25;
    options.unattended = true;
    const RunOptions on = runOptionsOf(options);
    QCOMPARE(on.motorWatch, std::optional<std::chrono::nanoseconds>(250ms));
    QVERIFY(on.unattended);
}

void TestCommandLine::refusesATimeTheLocalClocksSkip()
{
    // In Berlin the clocks went from 02:00 straight to 03:00 on 31 March 2024.
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read TZ again; changing the variable alone need not reach code that has
    // already loaded a zone.
    tzset();
    const ParseResult gap = parseCommandLine(split("--sim-clock 2024-03-31T02:30:00"));
    // One hour later the same day is valid, which shows that the gap is refused and not the whole
    // date.
    const ParseResult after = parseCommandLine(split("--sim-clock 2024-03-31T03:30:00"));
    // Put back before the checks, for a failing one returns at once. A null value means TZ was not
    // set, which differs from being set to nothing.
    if (before.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", before);
    tzset();

    QCOMPARE(gap.error, QStringLiteral("--sim-clock: '2024-03-31T02:30:00' does not exist in local "
                                       "time (a daylight-saving change skips it)"));
    QVERIFY(after.options.has_value());
    QCOMPARE(after.options->simClock->time(), QTime(3, 30));
}

void TestCommandLine::helpListsEveryOptionAndDefault()
{
    const QString help = commandLineHelp();
    // Texts with a leading line break and two spaces must be entries of their own; a mention of
    // --web-tls inside another option's description would not do. The long texts also pin the
    // defaults of 3 for the speed and 156 for the forward limit.
    const QStringList expected{
        QStringLiteral("--port DEVICE"),
        QStringLiteral("--gpio-lines MAP"),
        QStringLiteral("d0=17,d1=27,s3=22,s4=23,s5=24"),
        QStringLiteral("--sim-speed DEG_PER_S"),
        QStringLiteral("--sim-forward-limit DEG"),
        QStringLiteral("--sim-log FILE"),
        QStringLiteral("--sim-clock YYYY-MM-DDTHH:MM:SS"),
        QStringLiteral("--sim-clock-rate N"),
        QStringLiteral("--sim-fault NAME"),
        QStringLiteral("--motor-watch SECONDS"),
        QStringLiteral("--drive-guard SECONDS"),
        QStringLiteral("\n  --unattended "),
        QStringLiteral("\n  --automatic "),
        QStringLiteral("--place NAME"),
        QStringLiteral("--lat DEGREES"),
        QStringLiteral("--lon DEGREES"),
        QStringLiteral("--zone Z"),
        QStringLiteral("--dst D"),
        QStringLiteral("--sim-start-angle DEG"),
        QStringLiteral("--web ADDRESS:PORT"),
        QStringLiteral("--web-allow NETWORK[,NETWORK...]"),
        QStringLiteral("--web-name NAME[,NAME...]"),
        QStringLiteral("\n  --web-control "),
        QStringLiteral("\n  --web-tls "),
        QStringLiteral("\n  --show-key "),
        QStringLiteral("\n  --new-key "),
        QStringLiteral("(default off)"),
        QStringLiteral("-h, --help"),
        QStringLiteral("(default 3)"),
        QStringLiteral("(default 156)"),
        QStringLiteral("above the home angle 24 and at most 180"),
        QStringLiteral("Without --port the program runs on the simulated tracker."),
    };
    for (const QString& part : expected)
        QVERIFY2(help.contains(part), qPrintable(part));
    // The names come from the program, so a new fault fails here until the help has a line for it:
    // two spaces, the name, and at least two spaces before its description.
    for (const QString& fault : simFaultNames())
        QVERIFY2(help.contains(QLatin1String("\n  ") + fault + QLatin1String("  ")),
                 qPrintable(fault));
    // A pipe or a device would block the windows' thread: the help says so.
    QVERIFY(help.simplified().contains(QLatin1String("no pipe, no device such as /dev/stdout")));
    QVERIFY(help.endsWith(u'\n'));
    // Keeps the help readable on a terminal 80 columns wide. The final line break yields one empty
    // piece, which passes.
    for (const QString& line : help.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
