#include "RunProgram.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace traxelo::testing {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      std::optional<std::uint64_t> addressLimit, unsigned seconds) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0) return {};
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    if (addressLimit) {
      const rlimit limit{*addressLimit, *addressLimit};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    // The alarm outlives exec; its default action ends the program.
    ::alarm(seconds);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramRun r;
  // Both pipes are drained together: a large output must not block on a full stderr or stdout.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.Out, &r.Err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

std::vector<std::uint64_t> SweepAddressLimits(const std::string& program,
                                              const std::vector<std::string>& args,
                                              std::uint64_t step, std::uint64_t ceiling,
                                              const SweepCheck& check) {
  // The shared libraries and their start-up code need a certain address space before main
  // runs; below that no program of ours can report anything, so the sweep starts above it.
  std::uint64_t low = 0;
  std::uint64_t high = ceiling;
  if (RunProgram(program, {"--version"}, high).Exit != 0) return {};
  while (high - low > step) {
    const std::uint64_t mid = low + (high - low) / 2;
    (RunProgram(program, {"--version"}, mid).Exit == 0 ? high : low) = mid;
  }
  std::vector<std::uint64_t> tried;
  for (std::uint64_t limit = high + step; limit <= ceiling; limit += step) {
    const ProgramRun run = RunProgram(program, args, limit);
    tried.push_back(limit);
    check(limit, run);
    if (run.Exit == 0) break;
  }
  return tried;
}

}  // namespace traxelo::testing
