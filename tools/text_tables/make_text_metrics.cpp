// Regenerates src/engine/text_metric_tables.cpp from the installed fonts:
//   build/make_text_metrics src/engine/text_metric_tables.cpp
#include <exception>
#include <fstream>
#include <iostream>

#include "text_table_writer.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_text_metrics OUTPUT.cpp\n";
    return 2;
  }
  try {
    // The whole text is built before the output is opened, because opening truncates the file: a
    // throw here leaves the old tables intact.
    std::string text = pr::make_text_metric_tables();
    std::ofstream out(argv[1], std::ios::binary);
    out << text;
    // A failed open or write also shows here, since the stream stays failed.
    if (!out.flush()) {
      std::cerr << "cannot write " << argv[1] << "\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "make_text_metrics: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
