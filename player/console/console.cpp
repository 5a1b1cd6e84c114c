#include "console.h"

#include <string>
#include <utility>

#include "execution.h"

namespace varnel::console {

namespace {

// The 2600's address decoding: the 6507 has 13 address lines.
constexpr std::uint16_t kA12 = 0x1000;   // cartridge
constexpr std::uint16_t kA9 = 0x200;     // with A7: RIOT rather than RAM
constexpr std::uint16_t kA7 = 0x80;      // RAM or RIOT rather than TIA
constexpr std::uint8_t kWsync = 0x02;

bool is_cartridge(std::uint16_t address) { return (address & kA12) != 0; }
bool is_ram(std::uint16_t address) { return (address & (kA12 | kA9 | kA7)) == kA7; }
bool is_tia(std::uint16_t address) { return (address & (kA12 | kA7)) == 0; }

// The RIOT reads its timer where A2 is set and A0 clear; A2 and A4 set
// select a timer write, A0-A1 its interval.
bool is_intim(std::uint16_t address) { return (address & 0x05) == 0x04; }
bool is_timer_write(std::uint16_t address) { return (address & 0x14) == 0x14; }
constexpr unsigned kIntervalShifts[4] = {0, 3, 6, 10};  // 1, 8, 64, 1024 cycles

std::string image_size_fault(std::size_t size)
{
    return "cartridge image of " + std::to_string(size) + " bytes; it must have " +
           std::to_string(Console::kImageBytes);
}

}  // namespace

Console::Console(std::vector<std::uint8_t> image) : image_(std::move(image))
{
    if (image_.size() != kImageBytes) {
        fault_ = image_size_fault(image_.size());
        image_.resize(kImageBytes);
    }
    pc_ = static_cast<std::uint16_t>(image_[0xffc] | image_[0xffd] << 8);
}

bool Console::step()
{
    if (!fault_.empty()) return false;
    if (held()) {
        cycle_ = held_until_;
        return true;
    }
    Execution instruction(*this);
    if (!instruction.run()) return false;
    cycle_ += instruction.cycles();
    if (wsync_written_) hold_for_wsync(cycle_);
    return true;
}

// The TIA holds the CPU (RDY) from a write to WSYNC until the next line
// starts; the 6502 only stops on a read, so the cycles up to the
// instruction's next read go on, and those after it wait.
void Console::hold_for_wsync(std::uint64_t instruction_end)
{
    wsync_written_ = false;
    const std::uint64_t line_start = (wsync_at_ / kCyclesPerLine + 1) * kCyclesPerLine;
    const std::uint64_t next_read = last_write_at_ + 1;
    if (line_start > next_read) held_until_ = instruction_end + (line_start - next_read);
}

std::uint8_t Console::read(std::uint16_t address, std::uint64_t at) const
{
    if (is_cartridge(address)) return image_[address & 0xfff];
    if (is_ram(address)) return ram_[address & 0x7f];
    if (is_tia(address)) return 0;  // the player reads nothing from the TIA
    return is_intim(address) ? timer_.read(at) : 0;
}

void Console::write(std::uint16_t address, std::uint8_t value, std::uint64_t at)
{
    last_write_at_ = at;
    if (is_ram(address)) {
        ram_[address & 0x7f] = value;
    } else if (is_tia(address)) {
        write_tia(static_cast<std::uint8_t>(address & 0x3f), value, at);
    } else if (!is_cartridge(address)) {
        write_riot(address, value, at);
    }
}

void Console::write_tia(std::uint8_t reg, std::uint8_t value, std::uint64_t at)
{
    if (reg == kWsync) {
        wsync_written_ = true;
        wsync_at_ = at;
    }
    if (on_tia_write) on_tia_write(at, reg, value);
}

// Only the timer: the ports (joysticks, console switches) aren't there.
void Console::write_riot(std::uint16_t address, std::uint8_t value, std::uint64_t at)
{
    if (is_timer_write(address)) timer_.write(value, kIntervalShifts[address & 3], at);
}

}  // namespace varnel::console
