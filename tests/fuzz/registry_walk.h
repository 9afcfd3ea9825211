// What the updater does with a session's registry after loading a
// container: list every entry and chip and ask the catalogue for every chip
// id, reading each image it hands out to its last byte.
#pragma once

#include "bootstrap.h"

namespace zorfuzz {

void walk_registry(bs_handle *pbs);

} // namespace zorfuzz
