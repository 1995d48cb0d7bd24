// Work spread over threads: one task per thread, the caller's among them.
//
// The long-text parser and the long-series writer both cut their work into
// pieces of about equal size and hand each piece to a thread of its own.
// FanOut runs such pieces and lets the caller take up their results in
// order, each as soon as it and the ones before it are done.

#ifndef VESK_FILES_FAN_OUT_H_
#define VESK_FILES_FAN_OUT_H_

#include <cstddef>
#include <functional>

namespace vesk {

// Runs task(i) for i = 0 .. count-1: task 0 on the calling thread, the
// others on threads of their own (on the calling thread, after task 0, when
// no thread can be started). After task i has finished, and every task
// before it, calls then(i) on the calling thread, in order of i; once a
// `then` returns false no further `then` is called. `then` may be empty.
// Returns when every task has finished: true unless a `then` returned
// false. An exception thrown by a task is rethrown here after every task
// has finished (the first in order of i); `then` is not called for that
// task or any after it.
bool FanOut(std::size_t count, const std::function<void(std::size_t)>& task,
            const std::function<bool(std::size_t)>& then = {});

// The number of threads worth starting for `work` units when a thread
// should have at least `minPerThread` of them: work / minPerThread, at
// least 1 and at most the number of CPUs this process may run on.
// Requires minPerThread >= 1.
unsigned ThreadsFor(std::size_t work, std::size_t minPerThread);

}  // namespace vesk

#endif  // VESK_FILES_FAN_OUT_H_
