#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

// What an input line asks of the chip's pull resistor.
enum class GpioBias
{
    AsIs, // left as the chip has it
    PullUp,
    PullDown
};

// What a chip says it is.
struct GpioChipInfo
{
    QString name; // the kernel's, gpiochipN
    QString label;
    unsigned lines = 0;
    bool operator==(const GpioChipInfo&) const = default;
};

// The chip that was opened: the device file the outputs are requested
// through, what libgpiod's chip says it is and what that file says
// (GPIO_GET_CHIPINFO_IOCTL). The two differ when the lookup and the file
// reached two chips.
struct GpioOpenedChip
{
    QString path;
    GpioChipInfo lookedUp;
    GpioChipInfo file;
};

// The few GPIO operations the GPIO port makes, so that tests can stand in for
// the kernel and the chip. Values are the lines' physical levels: the port
// itself turns them for active-low lines. A failing call returns false or -1
// and leaves its reason in errno.
class GpioSystem
{
public:
    static constexpr int kMaxOutputs = 3; // d0, d1 and the heartbeat's line, when there is one
    static constexpr int kInputs = 3;     // s3, s4, s5
    using OutputLevels = std::array<std::uint8_t, kMaxOutputs>;

    virtual ~GpioSystem() = default;

    // Opens a path as it is given, and a name, a label or a number as
    // libgpiod looks it up; and the device file the outputs are requested
    // through: the path, the /dev file the name or number stands for, or the
    // first /dev/gpiochip* with the label.
    virtual bool openChip(const QString& chip) = 0;
    // The chips there are, each as "name [label]", for a chip that was not found.
    virtual QStringList chips() = 0;
    // Of the open chip.
    virtual GpioOpenedChip openedChip() = 0;
    // Whether the line is held by someone, and the consumer name the kernel reports.
    virtual bool lineHeld(unsigned offset, QString& consumer) = 0;
    // Requests the first `count` outputs at once with these first levels; the
    // descriptor of the request, or -1.
    virtual int requestOutputs(const std::array<unsigned, kMaxOutputs>& offsets, int count,
                               const OutputLevels& levels) = 0;
    // One set-values call on the outputs' descriptor, which sets as many
    // levels as it has lines; must stay async-signal-safe.
    virtual int setOutputs(int fd, const OutputLevels& levels) noexcept = 0;
    virtual bool requestInputs(const std::array<unsigned, kInputs>& offsets,
                               const std::array<GpioBias, kInputs>& biases) = 0;
    virtual bool readInputs(std::array<std::uint8_t, kInputs>& levels) = 0;
    // Gives the lines back and closes the chip; each is a no-op when not held.
    virtual void releaseOutputs(int fd) = 0;
    virtual void releaseInputs() = 0;
    virtual void closeChip() = 0;
};

// The real chip through libgpiod v1 and the kernel's GPIO character device.
std::unique_ptr<GpioSystem> makeLinuxGpioSystem();
