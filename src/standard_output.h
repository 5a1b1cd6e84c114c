// What a program printed must reach standard output: the programs end with
// this check.
#pragma once

#include "result.h"

namespace varnel {

// Flushes standard output; an error when anything printed was lost (a full
// disk, a closed pipe).
Status flush_standard_output();

}  // namespace varnel
