#include "driver.h"

#include <array>
#include <cstdio>
#include <optional>

#include "output_file.h"

namespace varnel {

namespace {

// The conversion's outputs as files in the current directory.
class Files : public Outputs {
public:
    Result<TextSink> start(Output output) override {
        auto created = OutputFile::create(file_name(output));
        if (!created) return created.error();
        return into(slot(output).emplace(std::move(created).value()));
    }

    Status finish(Output output) override { return slot(output)->close(); }

private:
    static const char* file_name(Output output) {
        switch (output) {
            case Output::music: return "music.asm";
            case Output::definitions: return "def.h";
            case Output::note_table_pal: return "note_table_pal.h";
            case Output::note_table_ntsc: return "note_table_ntsc.h";
        }
        return "";
    }

    std::optional<OutputFile>& slot(Output output) { return files_[static_cast<std::size_t>(output)]; }

    // A file still open when the run stops keeps what it was given.
    std::array<std::optional<OutputFile>, 4> files_;
};

// Standard output keeps its own error, which the program looks at when the
// run is over.
Status to_standard_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return {};
}

}  // namespace

Result<RunEnd> convert(const std::string& input) {
    const auto module = load_module(input);
    if (!module) return module.error();
    Files files;
    const auto converted = run_conversion(module.value(), files, conversion_sink(stdout), to_standard_output);
    if (!converted) return converted.error();
    return converted.value().fits ? RunEnd::fits : RunEnd::too_large;
}

}  // namespace varnel
