// The wording of our tools' usage errors, for the checks a command makes
// after its command line has been parsed (command_line.h words the rest).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace zor::cli {

inline constexpr int usage_status = 2;

// Prints "<tool>: <why>" and where the usage of command ("zorfw pack") is;
// returns usage_status.
int usage_error(std::string_view command, std::string_view why, std::FILE *err);

// The text of a bad value: "<option>: not <what>: '<value>'".
std::string bad_value(std::string_view option, std::string_view what, std::string_view value);

// A decimal number without sign, or nothing.
std::optional<uint64_t> decimal(std::string_view text);

} // namespace zor::cli
