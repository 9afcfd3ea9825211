// A board whose answers come from the fuzz input: the status of each
// request and every byte of its reply after the header, as a driver that
// lies might send them.  Once the input is used up it answers KU_OK with
// zeros, as a driver that keeps answering nonsense would, so that a loop
// that trusts a count from an earlier reply shows up as a hang.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include "boards/board.h"

namespace zorfuzz {

class ScriptedBoard : public zorsim::Board {
public:
    explicit ScriptedBoard(const zorsim::BoardContext &context) : Board(context) {}

    // The input the next answers are taken from; null: every request is
    // answered as the plain board would.
    void script(FuzzedDataProvider *input) { input_ = input; }

    int answer(uint32_t code, std::span<std::byte> record, int status) override;
    int trace_line(std::string_view line) override;

private:
    int scripted_status();

    FuzzedDataProvider *input_ = nullptr;
};

} // namespace zorfuzz
