// Parses the smallest XM module (a header without patterns or instruments)
// and prints what the reader found.
#include <cstdio>
#include <string>

#include <xmreader/xmreader.h>

int main() {
    xm::Bytes bytes(80, 0);
    const std::string id = "Extended Module: ";
    for (std::size_t i = 0; i < id.size(); ++i) bytes[i] = static_cast<std::uint8_t>(id[i]);
    bytes[37] = 0x1A;
    bytes[58] = 0x04;  // version 1.04
    bytes[59] = 0x01;
    bytes[60] = 20;  // header size from offset 60
    bytes[68] = 2;   // channels
    bytes[76] = 6;   // ticks per row
    bytes[78] = 125;  // BPM

    const auto module = xm::XModule::parse(bytes);
    if (!module) {
        std::printf("%s\n", module.error().why.c_str());
        return 1;
    }
    std::printf("%u channels, %u BPM\n", unsigned{module.value().channel_count()}, unsigned{module.value().default_bpm()});
    return 0;
}
