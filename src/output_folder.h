// The conversion's outputs as the four files in a folder.
#pragma once

#include <array>
#include <filesystem>
#include <optional>

#include "conversion.h"
#include "output_file.h"

namespace varnel {

class OutputFolder : public Outputs {
public:
    // An empty path is the current directory.
    explicit OutputFolder(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

    Result<TextSink> start(Output output) override;
    Status finish(Output output) override;

private:
    std::optional<OutputFile>& slot(Output output) { return files_[static_cast<std::size_t>(output)]; }

    std::filesystem::path folder_;
    // A file still open when the run stops keeps what it was given.
    std::array<std::optional<OutputFile>, 4> files_;
};

}  // namespace varnel
