#pragma once
// Writes the engine's text metric tables from the installed font files, measured the way
// SDL_ttf measures them (HarfBuzz shaping over FreeType's hinted glyphs), so that the
// table metrics give the desktop's widths without either library.
#include <string>
#include <vector>

namespace pr {

// The source text of src/engine/text_metric_tables.cpp for every font of the manifest;
// throws std::runtime_error when a font is missing or shapes in a way the tables cannot hold.
std::string make_text_metric_tables();

// UTF-8 of code points below U+10000 (the tables' characters).
std::string utf8(const std::vector<char32_t>& text);

}  // namespace pr
