/*
 * Keeps popup_open at 1 from the first popup that joins until the list is empty again.
 */
#include "achievements/popup_stack.h"

#include <algorithm>

#include "core/globals.h"
#include "engine/world.h"
#include "shop/shop.h"

namespace pr {

double join_popup_stack(World& w) {
  std::vector<double>& list = w.first<Shop>()->popup_list;
  const double num = static_cast<double>(list.size());
  list.push_back(num);
  global.popup_open = 1;
  return num;
}

void leave_popup_stack(World& w, double popup_num) {
  std::vector<double>& list = w.first<Shop>()->popup_list;
  // A number not on the list removes nothing, yet the empty check below still runs.
  if (auto it = std::find(list.begin(), list.end(), popup_num); it != list.end()) list.erase(it);
  std::sort(list.begin(), list.end());
  if (list.empty()) global.popup_open = 0;
}

}  // namespace pr
