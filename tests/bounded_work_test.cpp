// A short file that declares huge sizes must be refused before the parser
// allocates anything for them: the memory it asks for stays below the size
// of the file itself.
//
// The global operator new of this test program counts what is asked for
// while a Counting object is alive. (The replacement passes everything on to
// malloc and free, so the sanitizers still watch every block.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "xm_writer.h"
#include "xmreader/xmreader.h"

namespace {

bool counting = false;
std::size_t counted_bytes = 0;

void* allocate(std::size_t size) {
    if (counting) counted_bytes += size;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace xmtest;

// Counts the bytes that operator new hands out during its lifetime.
class Counting {
public:
    Counting() {
        counted_bytes = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
    std::size_t bytes() const { return counted_bytes; }
};

void put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Hostile {
    std::string name;
    Bytes file;
    std::string why;
};

// Each file holds its module header and then, as its first block, the one
// that declares too much, so that nothing before it needs memory of its own.
std::vector<Hostile> hostile_files() {
    const std::string bad_pattern = "XM Pattern data corrupt or incomplete.";
    const std::string bad_instrument = "XM Instrument data corrupt or incomplete.";
    constexpr std::size_t kFirstBlock = 336;  // 60 + the writer's header size
    std::vector<Hostile> list;
    {
        // 64 rows of two channels are 128 bytes, not 65535.
        Module m;
        m.patterns[0].packed_size = 65535;
        list.push_back({"packed size 65535", write_xm(m), bad_pattern});
    }
    {
        // 255 channels of 255 rows would fit in 65535 bytes, if they were there.
        Module m;
        m.channels = 255;
        m.patterns[0].rows = 255;
        m.patterns[0].packed_size = 65535;
        m.patterns[0].data = Bytes(300, 0x9F);
        list.push_back({"255 channels of 255 rows, packed size 65535", write_xm(m), bad_pattern});
    }
    {
        Module m;
        m.patterns[0].data = Bytes(128, 0x80);
        Bytes file = write_xm(m);
        put32(file, kFirstBlock, 0xFFFFFFF0);  // the pattern header length
        list.push_back({"pattern header length near 4 GB", file, bad_pattern});
    }
    Module no_patterns;
    no_patterns.order.clear();
    no_patterns.patterns.clear();
    {
        // Four sample headers, each saying nearly 4 GB of data follow.
        Module m = no_patterns;
        m.instruments.resize(1);
        for (std::uint32_t k = 0; k < 4; ++k) m.instruments[0].samples.push_back(Sample{Bytes(16, 0x55), 0xFFFFFFF0u - k});
        list.push_back({"sample lengths near 4 GB", write_xm(m), bad_instrument});
    }
    {
        // 255 instruments of 255 samples declared; the file holds the first
        // instrument's header and a few of its sample headers.
        Module m = no_patterns;
        m.instrument_count = 255;
        m.instruments.resize(1);
        m.instruments[0].sample_count = 255;
        for (int k = 0; k < 3; ++k) m.instruments[0].samples.push_back(Sample{{}, 0x00FFFFFFu});
        list.push_back({"255 instruments of 255 samples", write_xm(m), bad_instrument});
    }
    for (std::size_t samples : {0, 1}) {
        Module m = no_patterns;
        m.instruments.resize(1);
        m.instruments[0].samples.resize(samples);
        m.trailer = Bytes(64, 0);
        Bytes file = write_xm(m);
        put32(file, kFirstBlock, 0xFFFFFFF0);  // the instrument size
        list.push_back({"instrument size near 4 GB, samples: " + std::to_string(samples), file, bad_instrument});
    }
    return list;
}

TEST(BoundedWork, HugeDeclaredSizesFailWithoutAllocatingForThem) {
    for (Hostile& hostile : hostile_files()) {
        SCOPED_TRACE(hostile.name);
        const std::size_t file_size = hostile.file.size();
        std::size_t allocated = 0;
        std::string why;
        {
            Counting count;
            auto parsed = xm::XModule::parse(std::move(hostile.file));
            allocated = count.bytes();
            if (!parsed.ok()) why = parsed.error().why;
        }
        EXPECT_EQ(why, hostile.why);
        EXPECT_LE(allocated, file_size) << "bytes allocated for a file of " << file_size;
    }
}

}  // namespace
