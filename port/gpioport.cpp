#include "port/gpioport.h"

#include "port/lines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// ENOTSUPP: what a chip driver without pull resistors answers; the kernel's
// own number, which no C library names.
constexpr int kKernelNotSupported = 524;

// Both pointers are borrowed: `line` points into the map given to namedLines(), so that map must
// outlive the list. open() passes the member lines_, which does.
struct NamedLine
{
    const char* name;
    const GpioLine* line;
};

// "d2" to "d6", for the heartbeat's bit.
const char* dataLineName(int bit)
{
    // The bit is the index, so all eight names are listed although the map uses only some; a bit
    // outside 0 to 7 must not get here.
    static constexpr std::array<const char*, 8> names{"d0", "d1", "d2", "d3",
                                                      "d4", "d5", "d6", "d7"};
    return names[static_cast<std::size_t>(bit)];
}

// The outputs first, in the order they are requested, then the inputs.
std::vector<NamedLine> namedLines(const GpioLineMap& map)
{
    // open() cuts this list kInputs from its end, so the inputs must stay last, and the outputs
    // must keep the order in which levelsOf() gives their levels.
    std::vector<NamedLine> named{{"d0", &map.d0}, {"d1", &map.d1}};
    if (map.heartbeatBit)
        named.push_back({dataLineName(*map.heartbeatBit), &map.heartbeat});
    named.insert(named.end(), {{"s3", &map.s3}, {"s4", &map.s4}, {"s5", &map.s5}});
    return named;
}

// "17 (d0), 27 (d1)"
QString linesText(const std::vector<NamedLine>& lines)
{
    QStringList parts;
    for (const NamedLine& line : lines)
        parts << QStringLiteral("%1 (%2)").arg(line.line->offset).arg(QLatin1String(line.name));
    return parts.join(QStringLiteral(", "));
}

QString reason(int error)
{
    // strerror() answers in the locale's encoding, not necessarily UTF-8.
    return QString::fromLocal8Bit(std::strerror(error));
}

// "gpiochip0 hattı 17 (d0)"
QString lineText(const QString& chip, const NamedLine& line)
{
    return QStringLiteral("%1 hattı %2 (%3)")
        .arg(chip)
        .arg(line.line->offset)
        .arg(QLatin1String(line.name));
}

QString unusualFix()
{
    return QStringLiteral("Beklenmeyen bir hata: ayrıntı için çekirdeğin iletilerine bakın "
                          "(sudo dmesg).");
}

QString permissionFix()
{
    return QStringLiteral("Kullanıcınızı gpio grubuna ekleyin (sudo adduser $USER gpio) ya da "
                          "/dev/gpiochip* için bir udev kuralı yazın (SUBSYSTEM==\"gpio\", "
                          "GROUP=\"gpio\", MODE=\"0660\"), sonra oturumu kapatıp yeniden açın.");
}

QString chipError(GpioSystem& system, const QString& chip, int error)
{
    QString text = QStringLiteral("GPIO yongası açılamadı: %1: %2.\n").arg(chip, reason(error));
    if (error == EACCES || error == EPERM)
        return text + permissionFix();
    // Only the "no such chip" errors go on to the list of chips; for another error the name may
    // well be right, and a list would mislead.
    if (error != ENOENT && error != ENODEV && error != ENXIO)
        return text + unusualFix();
    const QStringList chips = system.chips();
    if (chips.isEmpty())
        return text + QStringLiteral("Bu makinede hiç GPIO yongası yok (ls /dev/gpiochip*): "
                                     "kartın kendi GPIO sürücüsünü yükleyin.");
    // Entries look like "gpiochip0 [label]"; the part before the first space, "gpiochip0", is what
    // the example option needs.
    return text + QStringLiteral("Bu adda bir GPIO yongası yok. Var olanlar: %1. Birini verin, "
                                 "örneğin --port gpio:%2.")
                      .arg(chips.join(QStringLiteral(", ")), chips.first().section(u' ', 0, 0));
}

// "gpiochip4 [pinctrl-bcm2711], 58 hat"
QString chipText(const GpioChipInfo& chip)
{
    return QStringLiteral("%1 [%2], %3 hat").arg(chip.name, chip.label).arg(chip.lines);
}

// Why a request was refused, for the lines it asked for.
QString requestError(const QString& chip, const QString& lines, int error, bool biasAsked)
{
    QString text = QStringLiteral("GPIO hatları istenemedi: %1 hatları %2: %3.\n")
                       .arg(chip, lines, reason(error));
    // A newer kernel is no remedy: from 5.5 it takes the flag on a chip
    // without pull resistors and leaves the line floating.
    if (biasAsked && (error == EINVAL || error == EOPNOTSUPP || error == kKernelNotSupported))
        return text + QStringLiteral("Çekirdek ya da yonga çekme direncini (:up, :down) "
                                     "desteklemiyor: bayrağı kaldırıp hatta dış bir direnç "
                                     "bağlayın.");
    if (error == EBUSY)
        return text + QStringLiteral("Hatlardan birini başka bir program ya da sürücü tutuyor: "
                                     "onu kapatın ya da --gpio-lines içinde boş bir hat seçin.");
    if (error == EACCES || error == EPERM)
        return text + permissionFix();
    return text + unusualFix();
}

} // namespace

GpioPort::GpioPort(const QString& chip, const GpioLineMap& lines)
    : GpioPort(chip, lines, makeLinuxGpioSystem())
{
}

GpioPort::GpioPort(const QString& chip, const GpioLineMap& lines,
                   std::unique_ptr<GpioSystem> system)
    : system_(std::move(system)), chip_(chip), lines_(lines)
{
    // If this throws, the destructor does not run, so open() itself has to give back what it took.
    open();
}

void GpioPort::open()
{
    const auto named = namedLines(lines_);
    for (std::size_t i = 0; i < named.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (named[i].line->offset == named[j].line->offset)
                throw PortOpenError(
                    QStringLiteral("GPIO hattı iki kez verildi: %1 hattı %2 hem %3 hem %4 için.\n"
                                   "--gpio-lines içinde her satıra ayrı bir hat verin.")
                        .arg(chip_)
                        .arg(named[i].line->offset)
                        .arg(QLatin1String(named[j].name), QLatin1String(named[i].name)));
        }
    }

    if (!system_->openChip(chip_))
        throw PortOpenError(chipError(*system_, chip_, errno));
    // From here on every refusal gives back what was taken; the outputs are
    // still 0 from their request, so nothing was ever driven.
    const auto refuse = [this](const QString& text) {
        system_->releaseInputs();
        system_->releaseOutputs(outputsFd_);
        outputsFd_ = -1;
        system_->closeChip();
        throw PortOpenError(text);
    };

    // The lines are looked at through libgpiod's chip and the outputs
    // requested through the device file: both must be the one chip, or the
    // outputs could land on another chip than the inputs.
    const GpioOpenedChip opened = system_->openedChip();
    if (opened.lookedUp != opened.file)
        refuse(QStringLiteral("GPIO yongası iki ayrı yonga çıktı: %1 adıyla bulunan yonga %2, "
                              "çıkışların isteneceği %3 ise %4.\nYongayı aygıt dosyasının "
                              "yoluyla verin, örneğin --port gpio:%3.")
                   .arg(chip_, chipText(opened.lookedUp), opened.path, chipText(opened.file)));
    const unsigned count = opened.lookedUp.lines;
    for (const NamedLine& line : named) {
        if (line.line->offset >= count)
            refuse(QStringLiteral("GPIO hattı yok: %1: yongada yalnızca %2 hat var (0 ile %3 "
                                  "arası).\n--gpio-lines içinde bu yonganın bir hattını verin "
                                  "(gpioinfo %4).")
                       .arg(lineText(chip_, line))
                       .arg(count)
                       .arg(count == 0 ? 0 : count - 1)
                       .arg(chip_));
    }
    for (const NamedLine& line : named) {
        QString consumer;
        if (system_->lineHeld(line.line->offset, consumer))
            refuse(QStringLiteral("GPIO hattı kullanımda: %1: onu \"%2\" tutuyor.\nO programı "
                                  "kapatın ya da sürücüyü kaldırın, ya da --gpio-lines içinde "
                                  "boş bir hat seçin.")
                       .arg(lineText(chip_, line), consumer.isEmpty()
                                                       ? QStringLiteral("adı olmayan bir kullanıcı")
                                                       : consumer));
    }

    const std::vector<NamedLine> outputs(named.begin(), named.end() - GpioSystem::kInputs);
    std::array<unsigned, GpioSystem::kMaxOutputs> offsets{};
    for (std::size_t i = 0; i < outputs.size(); ++i)
        offsets[i] = outputs[i].line->offset;
    outputsFd_ = system_->requestOutputs(offsets, static_cast<int>(outputs.size()), levelsOf(0));
    if (outputsFd_ < 0) {
        const int error = errno;
        refuse(requestError(chip_, linesText(outputs), error, false));
    }
    const std::array inputs{lines_.s3, lines_.s4, lines_.s5};
    if (!system_->requestInputs({inputs[0].offset, inputs[1].offset, inputs[2].offset},
                                {inputs[0].bias, inputs[1].bias, inputs[2].bias})) {
        const int error = errno;
        const bool biasAsked = std::any_of(inputs.begin(), inputs.end(), [](const GpioLine& line) {
            return line.bias != GpioBias::AsIs;
        });
        const std::vector<NamedLine> inputLines(named.end() - GpioSystem::kInputs, named.end());
        refuse(requestError(chip_, linesText(inputLines), error, biasAsked));
    }
}

GpioPort::~GpioPort()
{
    // The outputs off before they are given back: a released line keeps the
    // level it had on many chips.
    system_->setOutputs(outputsFd_, levelsOf(0));
    system_->releaseOutputs(outputsFd_);
    system_->releaseInputs();
    system_->closeChip();
}

// The outputs' physical levels for a data byte: d0, d1, then the heartbeat's
// line when there is one (the third level is not sent when there is none).
GpioSystem::OutputLevels GpioPort::levelsOf(std::uint8_t data) const noexcept
{
    const auto level = [data](int bit, bool activeLow) {
        const bool on = (data & lines::mask(bit)) != 0;
        // A set bit gives 1 on a plain line and 0 on an active-low one; a clear bit gives the
        // reverse.
        return static_cast<std::uint8_t>(on != activeLow ? 1 : 0);
    };
    return {level(lines::kForwardDriveBit, lines_.d0.activeLow),
            level(lines::kBackwardDriveBit, lines_.d1.activeLow),
            lines_.heartbeatBit ? level(*lines_.heartbeatBit, lines_.heartbeat.activeLow)
                                : std::uint8_t(0)};
}

std::uint8_t GpioPort::readByte(std::uint16_t port)
{
    if (port == kDataPort)
        return data_;
    if (port != kStatusPort)
        return 0;
    std::array<std::uint8_t, GpioSystem::kInputs> levels{};
    // A failed read may have filled some of the levels; they are dropped whole and the last
    // complete status byte is given instead.
    if (!system_->readInputs(levels)) {
        fail(QStringLiteral("giriş hatları okunamadı"));
        return status_;
    }
    // The two arrays run in parallel, in the order requestInputs() was given the lines; change one
    // and the other must follow.
    const std::array inputs{&lines_.s3, &lines_.s4, &lines_.s5};
    const std::array bits{lines::kReedBit, lines::kBackwardEndBit, lines::kForwardEndBit};
    std::uint8_t status = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // With s3 active-low and levels 0, 1, 0, s3 and s4 count as set and s5 as clear, giving
        // 0x18.
        if ((levels[i] != 0) != inputs[i]->activeLow)
            status |= lines::mask(bits[i]);
    }
    status_ = status;
    return status_;
}

void GpioPort::writeByte(std::uint16_t port, std::uint8_t value)
{
    if (port != kDataPort)
        return;
    // data_ changes only once the chip has taken the levels, so after a failure a read of the data
    // port still gives the earlier byte.
    if (system_->setOutputs(outputsFd_, levelsOf(value)) == 0)
        data_ = value;
    else
        fail(QStringLiteral("çıkış hatları yazılamadı"));
}

// The descriptor stays open from construction to destruction, data_ is an
// atomic, the levels are worked out on the stack, and the seam's write is one
// ioctl(2), a plain system call safe in a signal handler. A failure is not
// recorded: recording allocates, and nobody could act on it.
void GpioPort::switchDriveLinesOffNow() noexcept
{
    // A signal can land between a failed call and the reading of its errno; the interrupted code
    // must find its own value again.
    const int savedErrno = errno;
    // The other bits stay as they were: 0x13 with a stop mask of 0x03 goes out as 0x10, so a
    // heartbeat on bit 4 keeps its level.
    const std::uint8_t byte = static_cast<std::uint8_t>(data_.load() & ~stopMask());
    if (system_->setOutputs(outputsFd_, levelsOf(byte)) == 0)
        data_ = byte;
    errno = savedErrno;
}

QString GpioPort::lastError() const
{
    const std::lock_guard lock(errorMutex_);
    return lastError_;
}

void GpioPort::fail(const QString& what)
{
    // Read before the lock and the string building, which could overwrite it; callers must call
    // this straight after the failed operation.
    const int error = errno;
    const std::lock_guard lock(errorMutex_);
    lastError_ = QStringLiteral("GPIO yongası ") + chip_ + QStringLiteral(": ") + what +
                 QStringLiteral(": ") + reason(error);
    // Raised after the text and under the same lock, so whoever sees the new count and then asks
    // lastError() gets this failure's text or a later one.
    ++failureCount_;
}
