#include "driver.h"

#include <cstdio>

#include "output_folder.h"

namespace varnel {

namespace {

// Standard output keeps its own error, which the program looks at when the
// run is over.
Status to_standard_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return {};
}

}  // namespace

Result<RunEnd> convert(const std::string& input, const std::filesystem::path& folder) {
    const auto module = load_module(input);
    if (!module) return module.error();
    OutputFolder files(folder);
    const auto converted = run_conversion(module.value(), files, conversion_sink(stdout), to_standard_output);
    if (!converted) return converted.error();
    return converted.value().fits ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace varnel
