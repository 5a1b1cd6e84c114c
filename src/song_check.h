// `varnel --check`: everything that would stop or trouble the conversion of
// a song, all at once and in tracker terms, then where the bytes go. Writes
// no file.
#pragma once

#include <cstdio>
#include <string>

#include "conversion.h"
#include "result.h"

namespace varnel {

// Prints the problems, the table of used patterns and the size report to
// `out`. Ends as the conversion would; only a song that doesn't load is an
// error here.
Result<RunEnd> check_song(const std::string& input, std::FILE* out);

}  // namespace varnel
