// What every fuzz target shares: the sanitizer settings of the run and the way a broken
// invariant stops it. Included by exactly one file of each target.
#pragma once

#include <cstdio>
#include <cstdlib>

extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
// The core is built with recoverable checks; here any undefined behaviour must stop the run.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace traxelo::fuzzing {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace traxelo::fuzzing
