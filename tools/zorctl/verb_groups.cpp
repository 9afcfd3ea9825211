// The services' verb groups, one line each.
#include "zorctl.h"

namespace zorctl {

std::vector<VerbGroupMaker> verb_groups()
{
    std::vector<VerbGroupMaker> groups;
    return groups;
}

} // namespace zorctl
