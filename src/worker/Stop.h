#pragma once
// The stop flag and its stop points are below the card (core/StopFlag.h): every card access
// is one. Here the delays a worker waits through, ended at once by Stop.
#include "core/StopFlag.h"

namespace ostrel {

// OpDelay's sleep for ms > 0, ended at once by Stop on a worker.
void OpSleep(int ms);

// Sleeps `ms` milliseconds; on a worker the sleep ends at once (by throwing) on Stop.
// A delay of 0 (every byte of a dump without a pulsate delay) is just a stop point.
inline void OpDelay(int ms) {
  StopPoint();
  if (ms > 0) OpSleep(ms);
}

}  // namespace ostrel
