// The services' verb groups, one line each.
#include "zorctl.h"

namespace zorctl {

std::vector<VerbGroupMaker> verb_groups()
{
    // run() makes the groups in this order before parsing, and asks them in the same order which
    // one has the given verb.
    std::vector<VerbGroupMaker> groups;
    groups.push_back(control_verbs);
    groups.push_back(jack_verbs);
    groups.push_back(key_verbs);
    groups.push_back(memory_verbs);
    groups.push_back(option_verbs);
    groups.push_back(capture_verbs);
    groups.push_back(vtr_verbs);
    groups.push_back(play_verbs);
    groups.push_back(check_verb);
    return groups;
}

} // namespace zorctl
