// Runs cartridge images in the Stella emulator without a screen or a sound
// card (under xvfb-run), recording their sound or their VSYNC writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace playertest {

// Whether stella and xvfb-run are both on PATH.
bool stella_available();

// Stella's sound: 32-bit float samples per channel; left is the TIA's
// channel 0, right channel 1.
struct Recording {
    static constexpr double kRate = 44100.0;
    std::vector<float> left, right;
    std::string log;  // what stella printed, for failure messages
};

// Runs the image for about `seconds` of real time and records its sound;
// not `stereo`: both channels mixed, as the console mixes them, on both
// sides.
Recording record(const std::filesystem::path& image, double seconds, bool stereo = true);

// One write to a TIA register: where the beam was, by Stella's count of
// frames, lines and CPU cycles (a frame's lines count from the end of
// VSYNC), and the value written.
struct RegisterWrite {
    long frame = 0;
    int line = 0;
    int cycle = 0;
    unsigned value = 0;
    unsigned reg = 0;  // which of the registers asked for, from 0
};

// Runs the image in Stella's debugger for about `seconds` of real time and
// logs every write to the register ("VSYNC", "AUDV0", ...): the emulator's
// own timeline, however busy the machine.
std::vector<RegisterWrite> register_writes(const std::filesystem::path& image, const std::string& reg, double seconds);
// The same for several registers at once, in the order written.
std::vector<RegisterWrite> register_writes(const std::filesystem::path& image, const std::vector<std::string>& regs,
                                           double seconds);

}  // namespace playertest
