// An Atari 2600 that runs a 4 KB cartridge image cycle by cycle: the 6507
// CPU (the 6502's documented instructions, binary arithmetic), the 128 bytes
// of RAM, the RIOT's interval timer, and of the TIA only what a sound player
// meets: its registers are write-only here (each write is reported, with its
// cycle) and WSYNC holds the CPU until the next scan line. No picture, no
// sound, no input ports.
//
// It exists so that tools can watch varnel's player at work, cycle-exact,
// without an emulator program. A Release build runs the player at 215 to
// 295 million emulated cycles a second (one core of an AMD EPYC server,
// the demo song, TIA writes counted in a callback).
//
// Cycles: cycle 0 is the first cycle of the first instruction after reset;
// an instruction that starts at cycle c and takes n cycles does its bus
// accesses in cycles c .. c+n-1 and the next one starts at c+n. A read or a
// write happens in the cycle the 6502 does it (a store's write and a load's
// read in its last cycle; a read-modify-write reads in its third-last cycle,
// writes the old value back in its second-last and the new one in its last,
// both writes reaching the TIA). How the timer counts: interval_timer.h.
//
// Scan lines are 76 cycles, the first one starting at cycle 0. A write to
// WSYNC in cycle c holds the CPU's next read until the next line starts, at
// the first multiple of 76 after c. After a store the next read is the next
// instruction's first, so it starts on the line boundary; pushes to the TIA
// (the stack page below $0180) that hit WSYNC hold the instruction's
// remaining cycles instead.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interval_timer.h"

namespace varnel::console {

class Console {
public:
    static constexpr std::size_t kImageBytes = 4096;
    static constexpr std::uint64_t kCyclesPerLine = 76;

    // The image is seen at $f000-$ffff and at every address with A12 set.
    // An image of another size faults at once (step() gives false).
    explicit Console(std::vector<std::uint8_t> image);

    // Runs one instruction, or the wait that a write to WSYNC began. False
    // when the CPU met an opcode it doesn't model (fault() says which and
    // where; PC and cycle stay at that instruction), and from then on.
    bool step();

    std::uint64_t cycle() const { return cycle_; }  // where the next step starts
    // Between a write to WSYNC and the step that ends the wait: that step
    // only moves cycle() on to where the instruction at pc() starts.
    bool held() const { return held_until_ > cycle_; }
    std::uint16_t pc() const { return pc_; }
    std::uint8_t a() const { return a_; }
    std::uint8_t x() const { return x_; }
    std::uint8_t y() const { return y_; }
    std::uint8_t s() const { return s_; }
    // NV1BDIZC; B (bit 4) is always 0 here: it exists only in pushed copies.
    std::uint8_t p() const { return p_; }
    // RAM at $80-$ff (and its mirrors: only the low 7 bits count).
    std::uint8_t ram(std::uint8_t address) const { return ram_[address & 0x7f]; }
    // Empty until the CPU faults.
    const std::string& fault() const { return fault_; }

    // Called for each write to a TIA register (address & $3f), with the
    // cycle of the write.
    std::function<void(std::uint64_t cycle, std::uint8_t reg, std::uint8_t value)> on_tia_write;

private:
    friend class Execution;

    std::uint8_t read(std::uint16_t address, std::uint64_t at) const;
    void write(std::uint16_t address, std::uint8_t value, std::uint64_t at);
    void write_tia(std::uint8_t reg, std::uint8_t value, std::uint64_t at);
    void write_riot(std::uint16_t address, std::uint8_t value, std::uint64_t at);
    void hold_for_wsync(std::uint64_t instruction_end);

    std::vector<std::uint8_t> image_;
    std::array<std::uint8_t, 128> ram_{};
    IntervalTimer timer_;

    std::uint64_t cycle_ = 0;
    std::uint16_t pc_ = 0;
    std::uint8_t a_ = 0;
    std::uint8_t x_ = 0;
    std::uint8_t y_ = 0;
    std::uint8_t s_ = 0xfd;
    std::uint8_t p_ = 0x24;  // I set, as after reset

    // WSYNC: the cycle of the latest write to it in the running instruction
    // (and whether there was one), the instruction's latest write, and the
    // cycle where a hold ends.
    bool wsync_written_ = false;
    std::uint64_t wsync_at_ = 0;
    std::uint64_t last_write_at_ = 0;
    std::uint64_t held_until_ = 0;

    std::string fault_;
};

}  // namespace varnel::console
