/*
 * Finds a board kind by exact, case-sensitive name in a constant table that pairs each name with
 * its make_board instantiation.
 */
#include "boards/kinds.h"

#include <array>

#include "belmar2/belmar2_kind.h"
#include "boards/minimal.h"
#include "ospreyx/ospreyx_kind.h"

namespace zorsim {

namespace {

constexpr std::array board_kinds = {
    BoardKind{"minimal", &make_board<MinimalBoard>},
    BoardKind{"belmar2", &make_board<belmar2::Belmar2Kind>},
    BoardKind{"ospreyx", &make_board<ospreyx::OspreyxKind>},
};

} // namespace

// The result points into the static table, so callers neither own nor free it.
const BoardKind *find_board_kind(std::string_view name)
{
    for (const BoardKind &kind : board_kinds)
        if (kind.name == name)
            return &kind;
    return nullptr;
}

} // namespace zorsim
