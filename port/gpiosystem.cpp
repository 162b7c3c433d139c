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

// The device files a chip's description can stand for, for telling "no such
// chip" from "no permission" when libgpiod's lookup fails: its last attempt
// (the labels) may leave ENOENT behind although the path itself was refused.
QStringList candidatePaths(const QString& chip)
{
    if (chip.startsWith(u'/'))
        return {chip};
    bool number = false;
    chip.toUInt(&number);
    if (number)
        return {QStringLiteral("/dev/gpiochip") + chip};
    return {QStringLiteral("/dev/") + chip};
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
        chip_ = gpiod_chip_open_lookup(chip.toLocal8Bit().constData());
        if (chip_ != nullptr)
            return true;
        const int error = errno;
        for (const QString& path : candidatePaths(chip)) {
            const QByteArray local = path.toLocal8Bit();
            struct stat info = {};
            if (::stat(local.constData(), &info) == 0 &&
                ::access(local.constData(), R_OK | W_OK) != 0 && errno == EACCES)
                return false;
        }
        errno = error;
        return false;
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

    unsigned lineCount() override { return gpiod_chip_num_lines(chip_); }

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
    // The chip's device file is opened for the request alone; the handle
    // lives on without it.
    int requestOutputs(const std::array<unsigned, kMaxOutputs>& offsets, int count,
                       const OutputLevels& levels) override
    {
        const std::string path = std::string("/dev/") + gpiod_chip_name(chip_);
        const int chipFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (chipFd < 0)
            return -1;
        gpiohandle_request request = {};
        for (int i = 0; i < count; ++i) {
            request.lineoffsets[i] = offsets[i];
            request.default_values[i] = levels[i];
        }
        request.flags = GPIOHANDLE_REQUEST_OUTPUT;
        std::strncpy(request.consumer_label, kConsumer, sizeof request.consumer_label - 1);
        request.lines = static_cast<__u32>(count);
        const int result = ::ioctl(chipFd, GPIO_GET_LINEHANDLE_IOCTL, &request);
        const int error = errno;
        ::close(chipFd);
        errno = error;
        if (result != 0)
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
        if (chip_ != nullptr)
            gpiod_chip_close(chip_);
        chip_ = nullptr;
    }

private:
    struct Group
    {
        gpiod_line_bulk bulk;
        std::vector<int> inputs; // which of s3, s4, s5 each line of the bulk is
    };

    gpiod_chip* chip_ = nullptr;
    std::vector<Group> groups_;
};

} // namespace

std::unique_ptr<GpioSystem> makeLinuxGpioSystem()
{
    return std::make_unique<LinuxGpioSystem>();
}
