#include "render/worker_holdings.h"

namespace vh::render {
namespace {
thread_local WorkerHoldings* t_current = nullptr;
}

WorkerHoldings::WorkerHoldings() : previous_(t_current) {
  t_current = this;
}

WorkerHoldings::~WorkerHoldings() {
  for (int i = count_; i-- > 0;) {
    Holding& h = holdings_[static_cast<std::size_t>(i)];
    if (h.giveBack != nullptr) {
      h.giveBack(h);
    }
  }
  t_current = previous_;
}

WorkerHoldings* WorkerHoldings::Current() {
  return t_current;
}

}  // namespace vh::render
