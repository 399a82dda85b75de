/*
 * Splits text into lines at "#" and, when a width is given, at spaces, then derives block sizes
 * from the result. width takes the widest unwrapped line and height counts the wrapped ones; both
 * lean on the backend's single-line measurements.
 */
#include "engine/text_metrics.h"

#include <algorithm>

namespace pr {

std::vector<std::string> TextMetrics::lines(FontId font, std::string_view text, double wrap_width) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t hash = text.find('#', start);
    std::string_view para = text.substr(start, hash == std::string_view::npos ? std::string_view::npos : hash - start);
    if (wrap_width < 0) {
      out.emplace_back(para);
    } else {
      // Greedy wrap at spaces; a word wider than the width stands on its own line.
      std::string line;
      size_t i = 0;
      // After a trailing space i equals the size; the empty last word then keeps that space in the
      // line.
      while (i <= para.size()) {
        size_t sp = para.find(' ', i);
        std::string_view word = para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // The empty-line test stops an overwide first word from pushing a blank line ahead of
        // itself.
        if (!line.empty() && line_width(font, candidate) > wrap_width) {
          out.push_back(line);
          line = std::string(word);
        } else {
          line = candidate;
        }
        if (sp == std::string_view::npos) break;
        i = sp + 1;
      }
      out.push_back(line);
    }
    if (hash == std::string_view::npos) break;
    start = hash + 1;
  }
  return out;
}

double TextMetrics::width(FontId font, std::string_view text) {
  double w = 0;
  for (const auto& l : lines(font, text, -1)) w = std::max(w, line_width(font, l));
  return w;
}

double TextMetrics::height(FontId font, std::string_view text, double sep, double wrap_width) {
  auto ls = lines(font, text, wrap_width);
  double step = sep < 0 ? line_height(font) : sep;
  // lines returns at least one entry, so the subtraction can't wrap. Three lines with sep 40 and
  // line height 50 give 130.
  return step * static_cast<double>(ls.size() - 1) + line_height(font);
}

}  // namespace pr
