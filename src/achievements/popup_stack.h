#pragma once
// The stack of open achievement popups, held by the shop as `popup_list`: while
// it is not empty `global.popup_open` is 1 and the world ignores taps.

namespace pr {

class World;

// Joins the stack: returns the popup's number, the stack's length before it joined.
double join_popup_stack(World& w);
// Leaves the stack; the game takes taps again once the last popup has left.
void leave_popup_stack(World& w, double popup_num);

}  // namespace pr
