#pragma once

#include "port/gpiosystem.h"

#include <cerrno>
#include <vector>

// A GPIO chip that answers until it is unplugged; from then on every call
// fails with ENODEV, as the kernel answers for a device that has gone (a USB
// GPIO adapter pulled out). Its inputs read `levels` (s3, s4, s5), and it
// keeps the levels of every set-values call, answered or not, where asked.
class UnpluggableGpio : public GpioSystem
{
public:
    UnpluggableGpio(bool& unplugged, std::array<std::uint8_t, kInputs> levels,
                    std::vector<OutputLevels>* sets = nullptr)
        : unplugged_(unplugged), levels_(levels), sets_(sets)
    {
    }
    bool openChip(const QString&) override { return true; }
    QStringList chips() override { return {}; }
    GpioOpenedChip openedChip() override { return {{}, {{}, {}, 54}, {{}, {}, 54}}; }
    bool lineHeld(unsigned, QString&) override { return false; }
    int requestOutputs(const std::array<unsigned, kMaxOutputs>&, int, const OutputLevels&) override
    {
        return 7;
    }
    int setOutputs(int, const OutputLevels& levels) noexcept override
    {
        if (sets_ != nullptr)
            sets_->push_back(levels);
        return answer() ? 0 : -1;
    }
    bool requestInputs(const std::array<unsigned, kInputs>&,
                       const std::array<GpioBias, kInputs>&) override
    {
        return true;
    }
    bool readInputs(std::array<std::uint8_t, kInputs>& levels) override
    {
        levels = levels_;
        return answer();
    }
    void releaseOutputs(int) override {}
    void releaseInputs() override {}
    void closeChip() override {}

private:
    bool answer() const
    {
        if (unplugged_)
            errno = ENODEV;
        return !unplugged_;
    }

    bool& unplugged_;
    std::array<std::uint8_t, kInputs> levels_;
    std::vector<OutputLevels>* sets_;
};
