// The services' verb groups, one line each.
#include "zorctl.h"

namespace zorctl {

std::vector<VerbGroupMaker> verb_groups()
{
    std::vector<VerbGroupMaker> groups;
    groups.push_back(capture_verbs);
    return groups;
}

} // namespace zorctl
