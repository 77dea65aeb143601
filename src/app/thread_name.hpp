// Naming the current thread: the one place where the platforms' pthread calls differ.
#pragma once

#include <pthread.h>

namespace vantrel {

inline void set_current_thread_name(const char* name) {
#if defined(__APPLE__)
  pthread_setname_np(name);
#else
  pthread_setname_np(pthread_self(), name);
#endif
}

}  // namespace vantrel
