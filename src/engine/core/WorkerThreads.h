// Whether this build may start threads of its own. The browser build has none (threads there need
// SharedArrayBuffer and the page headers that allow it), so work meant for a worker runs inline on
// the main thread: the same steps, in the same order, only not beside the frames.
#pragma once

namespace tilvo::engine {

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool WorkerThreads = false;
#else
inline constexpr bool WorkerThreads = true;
#endif

}  // namespace tilvo::engine
