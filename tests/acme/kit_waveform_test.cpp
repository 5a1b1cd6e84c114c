// The instrument kit's samples hold the waveforms exactly as varnel's
// player plays them: each sample, a bit per step, gives the levels the
// player plays of its waveform, from a note's start on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "acme.h"
#include "kit_files.h"
#include "musicdata/waveforms.h"
#include "player_tables.h"
#include "run_varnel.h"
#include "xm_writer.h"

namespace acmetest {
namespace {

using KitWaveforms = WithAcme;

TEST_F(KitWaveforms, EachSampleHoldsThePlayersWaveformFromItsFirstBit) {
    // A song that uses every waveform, so that the image holds every table.
    xmtest::Module song;
    song.patterns[0].rows = 7;
    for (std::uint8_t instrument = 1; instrument <= 7; ++instrument) {
        song.patterns[0].at(instrument - 1, 0, xmtest::note(13, instrument));
    }
    const xmtest::TempDir dir;
    ASSERT_EQ(xmtest::convert(dir, song).status, 0);
    const Assembly image = assemble_cartridge(acme, dir, false);
    ASSERT_EQ(image.status, 0) << image.messages;

    auto kit_song = xm::XModule::parse(kittest::read_file(kittest::kit_dir() / "tia-kit.xm"));
    ASSERT_TRUE(kit_song) << kit_song.error().why;
    const std::vector<kittest::Instrument> kit = kittest::instruments(kit_song.value());
    ASSERT_EQ(kit.size(), varnel::kWaveforms.size());
    for (std::size_t w = 0; w < kit.size(); ++w) {
        const std::string symbol(varnel::kWaveforms[w].symbol);
        SCOPED_TRACE(symbol);
        ASSERT_EQ(kit[w].samples.size(), 1u);  // a period, played over and over
        const auto sample = kittest::stepped_bits(kit[w].samples[0], varnel::kWaveforms[w].steps);
        ASSERT_TRUE(sample) << "not a whole period of equal steps";
        const std::vector<int> played = played_levels(image, symbol, 2 * sample->size(), false);
        ASSERT_EQ(played.size(), 2 * sample->size());
        for (std::size_t i = 0; i < played.size(); ++i) {
            if (played[i] != (*sample)[i % sample->size()]) {
                ADD_FAILURE() << "bit " << i << " of the player's table differs";
                break;
            }
        }
    }
}

}  // namespace
}  // namespace acmetest
