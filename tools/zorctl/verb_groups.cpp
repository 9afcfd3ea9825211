// The services' verb groups, one line each.
#include "zorctl.h"

namespace zorctl {

std::vector<VerbGroupMaker> verb_groups() { return {}; }

} // namespace zorctl
