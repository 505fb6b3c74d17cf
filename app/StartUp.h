#pragma once

namespace app {

// Milliseconds since this process started (the kernel's start time of the
// process, so the dynamic loading before main counts too), to a hundredth of
// a second; -1 where that is not known.
double MillisSinceProcessStart();

}  // namespace app
