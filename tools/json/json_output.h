// How our tools write JSON: nlohmann's documents with their members in the
// order they were set, one document a run on one line, in ASCII only.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zor::json {

using Document = nlohmann::ordered_json;

// A text as a board or its driver gives it, as a JSON string value: its
// bytes read as Latin-1, so that any bytes make a valid document and come
// back as the same code points.
std::string text(std::string_view bytes);

// Writes the document and a new line.
void print(std::FILE *out, const Document &doc);

} // namespace zor::json
