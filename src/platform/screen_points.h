// Where the toolkit's logical coordinates lie on the desktop. A scaled screen keeps its top-left corner
// where the desktop placed it, in physical pixels, and only the distance from that corner is scaled: so a
// window's position and the monitors' positions are in one coordinate system, the desktop's.
#pragma once

#include "platform/shell.h"

namespace velko::platform {

// A logical point on the screen whose top-left corner lies at `corner` (the same in both systems) with the
// scale `ratio`, in physical pixels; halves round away from zero, and the result saturates at 32 bits.
PhysicalPosition physical_point(double x, double y, PhysicalPosition corner, double ratio);

}  // namespace velko::platform
