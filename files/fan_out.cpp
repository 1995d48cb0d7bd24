// Work spread over threads. See fan_out.h.

#include "files/fan_out.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "files/cpu_count.h"

namespace vesk {

bool FanOut(std::size_t count, const std::function<void(std::size_t)>& task,
            const std::function<bool(std::size_t)>& then) {
  std::vector<std::exception_ptr> errors(count);
  const auto run = [&](std::size_t i) {
    try {
      task(i);
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  // Declared after `errors`, so the workers are joined before it goes.
  std::vector<std::jthread> workers;  // workers[i - 1] runs task i
  for (std::size_t i = 1; i < count; ++i) {
    try {
      workers.emplace_back(run, i);
    } catch (const std::system_error&) {
      break;  // the rest run here
    }
  }
  bool ok = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (i == 0 || i > workers.size()) {
      run(i);
    } else {
      workers[i - 1].join();
    }
    if (errors[i]) {
      workers.clear();  // joins the others
      std::rethrow_exception(errors[i]);
    }
    if (ok && then) ok = then(i);
  }
  return ok;
}

unsigned ThreadsFor(std::size_t work, std::size_t minPerThread) {
  return static_cast<unsigned>(std::clamp<std::size_t>(work / minPerThread, 1, UsableCpuCount()));
}

}  // namespace vesk
