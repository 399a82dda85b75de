/*
 * Screens a text offered as a save, by size and then by section names, answering with the first
 * reason to refuse it.
 */
#include "core/save_check.h"

#include "engine/ini_text.h"

namespace pr {

namespace {

// The sections the game reads from its save.
constexpr std::string_view kSaveSections[] = {"obj_controller", "obj_shop", "obj_shop_cost",
                                              "obj_upgrade_tab_main", "achiev_ready_list",
                                              "achievs", "shop_upgrade_bonus"};

}  // namespace

std::string refuse_save_text(std::string_view text) {
  // Checked before parsing, so an oversized text costs no parse; exactly 1048576 bytes still
  // passes.
  if (text.size() > kMaxImportedSaveBytes) return "The file is over 1 MiB: no save is that large.";
  IniDocument doc;
  parse_ini(text, false, doc);
  // One match is enough: a text with only "achievs" passes, whatever its keys hold.
  for (std::string_view s : kSaveSections)
    if (doc.sections.count(std::string(s))) return "";
  return "The file has nothing of a Pebblerage save in it.";
}

}  // namespace pr
