// Test programs for the console, written as bytes into a cartridge image.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "console.h"

namespace consoletest {

inline constexpr std::uint16_t kStart = 0xf000;
// Fills the image: an opcode the console doesn't run, so that a program
// that runs off its end faults at once.
inline constexpr std::uint8_t kFill = 0x02;

class Program {
public:
    // The reset vector points at kStart, where bytes go first.
    Program() : image_(varnel::console::Console::kImageBytes, kFill)
    {
        poke(0xfffc, kStart & 0xff);
        poke(0xfffd, kStart >> 8);
    }

    // Places what follows from `address` on.
    Program& at(std::uint16_t address)
    {
        here_ = address;
        return *this;
    }
    Program& bytes(std::initializer_list<std::uint8_t> values)
    {
        for (const std::uint8_t value : values) poke(here_++, value);
        return *this;
    }
    Program& poke(std::uint16_t address, std::uint8_t value)
    {
        image_[address & 0xfff] = value;
        return *this;
    }
    // Code that takes exactly `cycles` cycles (0, or 2 and more); uses Y.
    Program& delay(unsigned cycles)
    {
        while (cycles >= 8) {
            const unsigned loops = std::min((cycles - 3) / 5, 255u);
            loop(loops);
            cycles -= 5 * loops + 1;
        }
        if (cycles % 2 == 1) {
            bytes({0x24, 0x80});  // bit $80: 3 cycles
            cycles -= 3;
        }
        for (; cycles > 0; cycles -= 2) bytes({0xea});
        return *this;
    }
    std::uint16_t here() const { return here_; }
    const std::vector<std::uint8_t>& image() const { return image_; }

private:
    // ldy #loops; dey; bne: 5 * loops + 1 cycles, when the branch stays in
    // its page.
    void loop(unsigned loops)
    {
        bytes({0xa0, static_cast<std::uint8_t>(loops), 0x88, 0xd0, 0xfd});
        if (((here_ - 1) ^ (here_ - 3)) & 0xff00) ADD_FAILURE() << "a delay loop crosses a page";
    }

    std::vector<std::uint8_t> image_;
    std::uint16_t here_ = kStart;
};

// Steps until the instruction at `pc` is next, any wait for WSYNC before it
// over; false (with a test failure) on a fault or when it doesn't get there.
inline bool run_to(varnel::console::Console& console, std::uint16_t pc, int max_steps = 10000)
{
    for (int i = 0; i < max_steps && (console.pc() != pc || console.held()); ++i) {
        if (!console.step()) {
            ADD_FAILURE() << console.fault();
            return false;
        }
    }
    if (console.pc() == pc && !console.held()) return true;
    ADD_FAILURE() << "didn't reach $" << std::hex << pc << "; at $" << console.pc();
    return false;
}

}  // namespace consoletest
