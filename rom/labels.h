// ACME's label list (its -l option): one "\tname\t= $hex" line per label,
// perhaps with a "; comment" after it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace varnel::rom {

using Labels = std::map<std::string, std::uint32_t>;

// The labels with hexadecimal values; other lines are passed over.
Labels parse_labels(const std::string& text);

}  // namespace varnel::rom
