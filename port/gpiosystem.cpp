#include "port/gpiosystem.h"

#include <gpiod.h>

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kConsumer = "zenitra";

bool isNumber(const QString& chip)
{
    bool number = false;
    chip.toUInt(&number);
    return number;
}

// The device file a chip's path, number or name stands for.
QString namedPath(const QString& chip)
{
    if (chip.startsWith(u'/'))
        return chip;
    if (isNumber(chip))
        return QStringLiteral("/dev/gpiochip") + chip;
    return QStringLiteral("/dev/") + chip;
}

// What a chip's device file says it is; false with errno when it says nothing.
bool fileChipInfo(int fd, GpioChipInfo& info)
{
    gpiochip_info answer = {};
    if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &answer) != 0)
        return false;
    info.name = QString::fromLocal8Bit(answer.name, qstrnlen(answer.name, sizeof answer.name));
    info.label = QString::fromLocal8Bit(answer.label, qstrnlen(answer.label, sizeof answer.label));
    info.lines = answer.lines;
    return true;
}

// The gpiochip* names in /dev, sorted as libgpiod's lookup goes through them.
QStringList chipFiles()
{
    QStringList found;
    if (DIR* dev = ::opendir("/dev")) {
        while (const dirent* entry = ::readdir(dev)) {
            if (std::strncmp(entry->d_name, "gpiochip", 8) == 0)
                found << QString::fromLocal8Bit(entry->d_name);
        }
        ::closedir(dev);
    }
    found.sort();
    return found;
}

// The first /dev/gpiochip* with this label; empty when none answers with it.
QString labelledPath(const QString& label)
{
    for (const QString& name : chipFiles()) {
        const QString file = QStringLiteral("/dev/") + name;
        const int fd = ::open(file.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        GpioChipInfo info;
        const bool answered = fileChipInfo(fd, info);
        ::close(fd);
        if (answered && info.label == label)
            return file;
    }
    return {};
}

class LinuxGpioSystem : public GpioSystem
{
public:
    ~LinuxGpioSystem() override
    {
        releaseInputs();
        closeChip();
    }

    bool openChip(const QString& chip) override
    {
        const QString named = namedPath(chip);
        const QByteArray local = chip.toLocal8Bit();
        // A path is the one file both libgpiod and the requests open; a name,
        // a number or a label is libgpiod's to look up.
        chip_ = chip.startsWith(u'/') ? gpiod_chip_open(local.constData())
                                      : gpiod_chip_open_lookup(local.constData());
        if (chip_ == nullptr) {
            // For telling "no such chip" from "no permission": the lookup's
            // last attempt (the labels) may leave ENOENT behind although the
            // file itself was refused.
            const int error = errno;
            const QByteArray file = named.toLocal8Bit();
            struct stat info = {};
            if (::stat(file.constData(), &info) == 0 &&
                ::access(file.constData(), R_OK | W_OK) != 0 && errno == EACCES)
                return false;
            errno = error;
            return false;
        }
        opened_.lookedUp = {QString::fromLocal8Bit(gpiod_chip_name(chip_)),
                            QString::fromLocal8Bit(gpiod_chip_label(chip_)),
                            gpiod_chip_num_lines(chip_)};
        struct stat info = {};
        opened_.path = chip.startsWith(u'/') || isNumber(chip) ||
                               ::stat(named.toLocal8Bit().constData(), &info) == 0
                           ? named
                           : labelledPath(chip);
        if (opened_.path.isEmpty()) {
            closeChip();
            errno = ENOENT;
            return false;
        }
        chipFd_ = ::open(opened_.path.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
        if (chipFd_ < 0 || !fileChipInfo(chipFd_, opened_.file)) {
            const int error = errno;
            closeChip();
            errno = error;
            return false;
        }
        return true;
    }

    QStringList chips() override
    {
        QStringList found;
        gpiod_chip_iter* iter = gpiod_chip_iter_new();
        if (iter != nullptr) {
            gpiod_chip* chip = nullptr;
            gpiod_foreach_chip(iter, chip)
            {
                found << QStringLiteral("%1 [%2]").arg(
                    QString::fromLocal8Bit(gpiod_chip_name(chip)),
                    QString::fromLocal8Bit(gpiod_chip_label(chip)));
            }
            gpiod_chip_iter_free(iter);
            return found;
        }
        // A chip that may not be opened stops libgpiod's list: the names alone, then.
        return chipFiles();
    }

    GpioOpenedChip openedChip() override { return opened_; }

    bool lineHeld(unsigned offset, QString& consumer) override
    {
        gpiod_line* line = gpiod_chip_get_line(chip_, offset);
        if (line == nullptr || gpiod_line_update(line) != 0)
            return false; // the request itself will tell
        if (!gpiod_line_is_used(line))
            return false;
        const char* name = gpiod_line_consumer(line);
        consumer = name != nullptr ? QString::fromLocal8Bit(name) : QString();
        return true;
    }

    // The outputs are requested through the kernel's handle request rather
    // than libgpiod's: libgpiod v1 keeps a value request's descriptor to
    // itself (gpiod_line_event_get_fd answers only for event requests), and
    // the lock-free off write needs that descriptor to make its one ioctl.
    // It is made on the device file opened with the chip, not on one found
    // again by the kernel's name for it, which a container or a node outside
    // /dev does not have; the handle lives on without that file.
    int requestOutputs(const std::array<unsigned, kMaxOutputs>& offsets, int count,
                       const OutputLevels& levels) override
    {
        gpiohandle_request request = {};
        for (int i = 0; i < count; ++i) {
            request.lineoffsets[i] = offsets[i];
            request.default_values[i] = levels[i];
        }
        request.flags = GPIOHANDLE_REQUEST_OUTPUT;
        std::strncpy(request.consumer_label, kConsumer, sizeof request.consumer_label - 1);
        request.lines = static_cast<__u32>(count);
        if (::ioctl(chipFd_, GPIO_GET_LINEHANDLE_IOCTL, &request) != 0)
            return -1;
        return request.fd;
    }

    // ioctl(2) is a plain system call, safe in a signal handler; the data
    // lives on the stack. The kernel reads as many values as the handle has
    // lines and leaves the rest.
    int setOutputs(int fd, const OutputLevels& levels) noexcept override
    {
        gpiohandle_data data = {};
        for (int i = 0; i < kMaxOutputs; ++i)
            data.values[i] = levels[i];
        return ::ioctl(fd, GPIOHANDLE_SET_LINE_VALUES_IOCTL, &data);
    }

    // libgpiod v1 gives one set of flags to a whole request, so the inputs go
    // in one request per bias asked for: with the same bias on all three (or
    // none) they are read in one bulk read.
    bool requestInputs(const std::array<unsigned, kInputs>& offsets,
                       const std::array<GpioBias, kInputs>& biases) override
    {
        for (const GpioBias bias : {GpioBias::AsIs, GpioBias::PullUp, GpioBias::PullDown}) {
            Group group;
            gpiod_line_bulk_init(&group.bulk);
            for (int i = 0; i < kInputs; ++i) {
                if (biases[i] != bias)
                    continue;
                gpiod_line* line = gpiod_chip_get_line(chip_, offsets[i]);
                if (line == nullptr) {
                    releaseInputs();
                    return false;
                }
                gpiod_line_bulk_add(&group.bulk, line);
                group.inputs.push_back(i);
            }
            if (group.inputs.empty())
                continue;
            gpiod_line_request_config config = {};
            config.consumer = kConsumer;
            config.request_type = GPIOD_LINE_REQUEST_DIRECTION_INPUT;
            config.flags = bias == GpioBias::PullUp     ? GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_UP
                           : bias == GpioBias::PullDown ? GPIOD_LINE_REQUEST_FLAG_BIAS_PULL_DOWN
                                                        : 0;
            if (gpiod_line_request_bulk(&group.bulk, &config, nullptr) != 0) {
                const int error = errno;
                releaseInputs();
                errno = error;
                return false;
            }
            groups_.push_back(group);
        }
        return true;
    }

    bool readInputs(std::array<std::uint8_t, kInputs>& levels) override
    {
        for (Group& group : groups_) {
            int values[kInputs] = {};
            if (gpiod_line_get_value_bulk(&group.bulk, values) != 0)
                return false;
            for (std::size_t i = 0; i < group.inputs.size(); ++i)
                levels[group.inputs[i]] = values[i] != 0 ? 1 : 0;
        }
        return true;
    }

    void releaseOutputs(int fd) override
    {
        if (fd >= 0)
            ::close(fd);
    }

    void releaseInputs() override
    {
        for (Group& group : groups_)
            gpiod_line_release_bulk(&group.bulk);
        groups_.clear();
    }

    void closeChip() override
    {
        if (chipFd_ >= 0)
            ::close(chipFd_);
        chipFd_ = -1;
        if (chip_ != nullptr)
            gpiod_chip_close(chip_);
        chip_ = nullptr;
        opened_ = {};
    }

private:
    struct Group
    {
        gpiod_line_bulk bulk;
        std::vector<int> inputs; // which of s3, s4, s5 each line of the bulk is
    };

    gpiod_chip* chip_ = nullptr;
    int chipFd_ = -1; // the device file the outputs are requested through
    GpioOpenedChip opened_;
    std::vector<Group> groups_;
};

} // namespace

std::unique_ptr<GpioSystem> makeLinuxGpioSystem()
{
    return std::make_unique<LinuxGpioSystem>();
}
