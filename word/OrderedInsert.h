// The Word fork's name for the shared y-x insertion index.
#pragma once

#include "layout/OrderedInsert.h"

namespace word_layout {
using layout_common::OrderedInsert;
} // namespace word_layout
