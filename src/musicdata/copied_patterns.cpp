#include "musicdata/copied_patterns.h"

#include <map>
#include <string>

#include "musicdata/instrument_mapping.h"
#include "musicdata/sequence_tables.h"

namespace varnel {

namespace {

// The positions of the blocks with the same bytes, a group for each block
// that has them first. The bytes are kept as a string: GCC 12 warns wrongly
// about comparing vectors of bytes.
std::vector<std::vector<std::size_t>> alike(const std::vector<Block>& blocks) {
    std::map<std::string, std::size_t> group_of;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::vector<std::uint8_t>& bytes = blocks[i].bytes;
        if (bytes.empty()) continue;
        const auto [at, added] = group_of.try_emplace(std::string(bytes.begin(), bytes.end()), groups.size());
        if (added) groups.emplace_back();
        groups[at->second].push_back(i);
    }
    return groups;
}

// The waveforms whose instruments each block's pattern names.
std::vector<WaveformSet> instruments_of(const xm::XModule& module, const std::vector<Block>& blocks) {
    std::vector<WaveformSet> named;
    for (const Block& block : blocks) named.push_back(pattern_instruments(module, block.pattern));
    return named;
}

// The player's code for a waveform goes too when only the copies name its
// instrument, on rows where it plays no note or a silent one.
std::uint64_t waveform_bytes_saved(const std::vector<WaveformSet>& named, const std::vector<std::size_t>& group) {
    WaveformSet all, kept;
    all.set(0);
    kept.set(0);
    for (std::size_t i = 0; i < named.size(); ++i) all |= named[i];
    std::vector<bool> copy(named.size(), false);
    for (std::size_t g = 1; g < group.size(); ++g) copy[group[g]] = true;
    for (std::size_t i = 0; i < named.size(); ++i) {
        if (!copy[i]) kept |= named[i];
    }
    return player_code_bytes(all) - player_code_bytes(kept);
}

}  // namespace

// Keeping the first pattern of a group keeps every note index as it is: the
// map hands them out in the order of the used patterns, so the first
// pattern met each of the group's pitches before its copies did.
std::vector<CopiedPatterns> copied_patterns(const xm::XModule& module, const std::vector<Block>& blocks) {
    const std::size_t order_length = module.sequence().size();
    const std::size_t used = blocks.size();
    const std::vector<WaveformSet> named = instruments_of(module, blocks);
    std::vector<CopiedPatterns> found;
    for (const std::vector<std::size_t>& group : alike(blocks)) {
        if (group.size() < 2) continue;
        const std::size_t copies = group.size() - 1;
        CopiedPatterns copied{{}, blocks[group[0]].bytes.size(), 0};
        for (std::size_t i : group) copied.patterns.push_back(blocks[i].pattern);
        copied.bytes_saved = copies * copied.block_bytes + waveform_bytes_saved(named, group) +
                             sequence_tables_size(order_length, used) - sequence_tables_size(order_length, used - copies);
        found.push_back(copied);
    }
    return found;
}

}  // namespace varnel
