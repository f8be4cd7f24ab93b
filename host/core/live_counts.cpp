/*
 * Keeps the process-wide counters in one static, constructed on first use.
 */
#include "core/live_counts.h"

namespace vh {

LiveCounts& Live() {
  static LiveCounts counts;
  return counts;
}

}  // namespace vh
