// Parsing a file's bytes, for XModule::parse and XModule::load alike.
#pragma once

#include "xmreader/xmreader.h"

namespace xm {

XMResult<XModule> parse_file(SharedFile file);

}  // namespace xm
