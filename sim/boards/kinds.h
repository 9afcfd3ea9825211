// Board kinds: the name in board.conf's "kind" key and how to build one.
#pragma once

#include <memory>
#include <string_view>

#include "boards/board.h"

namespace zorsim {

using BoardFactory = std::unique_ptr<Board> (*)(const BoardContext &context);

struct BoardKind {
    std::string_view name;
    BoardFactory make;
};

template <class T>
std::unique_ptr<Board> make_board(const BoardContext &context)
{
    return std::make_unique<T>(context);
}

// The kind of the given name, or null.  The table is in kinds.cpp: a new
// kind is one include and one line there.
const BoardKind *find_board_kind(std::string_view name);

} // namespace zorsim
