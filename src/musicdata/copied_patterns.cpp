#include "musicdata/copied_patterns.h"

#include <map>
#include <string>

#include "musicdata/sequence_tables.h"

namespace varnel {

// Keeping the first pattern of a group keeps every note index as it is: the
// map hands them out in the order of the used patterns, so the first
// pattern met each of the group's pitches before its copies did.
std::vector<CopiedPatterns> copied_patterns(const std::vector<Block>& blocks, std::size_t order_length) {
    // Each block's bytes with the patterns that have them, listed in the
    // order of their first pattern. The bytes are kept as a string: GCC 12
    // warns wrongly about comparing vectors of bytes.
    using Alike = std::map<std::string, std::vector<std::size_t>>;
    Alike alike;
    std::vector<Alike::const_iterator> first_seen;
    for (const Block& block : blocks) {
        if (block.bytes.empty()) continue;
        const auto [at, added] = alike.try_emplace(std::string(block.bytes.begin(), block.bytes.end()));
        if (added) first_seen.push_back(at);
        at->second.push_back(block.pattern);
    }

    const std::size_t used = blocks.size();
    std::vector<CopiedPatterns> groups;
    for (const auto& at : first_seen) {
        const auto& [bytes, patterns] = *at;
        if (patterns.size() < 2) continue;
        const std::size_t copies = patterns.size() - 1;
        const std::size_t tables =
            sequence_tables_size(order_length, used) - sequence_tables_size(order_length, used - copies);
        groups.push_back(CopiedPatterns{patterns, bytes.size(), copies * bytes.size() + tables});
    }
    return groups;
}

}  // namespace varnel
