// traxelo-cli laps and corners from the outside: the lines scripts read, checked against the
// car model's truth where it matters.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoachScore.h"
#include "ReplayWriter.h"
#include "ScratchFiles.h"

namespace {

using namespace traxelo;

// Runs traxelo-cli laps and corners on replays made by the car model and checks the printed laps,
// corners and losses against what the model knows to be true, such as the samples where the line
// is crossed. RunCli collects both streams and the exit status; Lines splits the output, and
// Fields and Value take single JSON lines apart without a JSON library. Units turns printed
// seconds into integers, so that sums can be compared exactly. The CoachCli fixture writes the
// five replays the tests share and keeps the model's data for the comparisons.
struct Result {
  int Exit = -1;
  std::string Out, Err;
};

// Runs the built traxelo-cli (no shell) and collects both streams.
Result RunCli(const std::vector<std::string>& args) {
  // Index 0 of each pair is the read end, kept by the parent; index 1 is the write end, which
  // becomes the child's stream 1 or 2.
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    std::vector<char*> argv{const_cast<char*>(TRAXELO_CLI_PATH)};
    // execv takes pointers to non-const char but leaves the strings alone, so the casts do no
    // harm. The pointers refer to args, which outlives the call.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv finds the end of the list by this null pointer.
    argv.push_back(nullptr);
    ::execv(TRAXELO_CLI_PATH, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  // Both pipes are watched together: reading one to its end first could block forever while the
  // child waits for room in the other. The parent has closed its write ends by now; otherwise the
  // end of a stream would never be seen.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.Out, &r.Err};
  // Counts the pipes that have not ended yet; the loop is done when both have.
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not just POLLIN, because a closed pipe without data may report
      // only a hang-up.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores entries with a negative descriptor, so the finished pipe drops out while
        // the other is still read.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A death by signal becomes 128 plus its number, as shells report it: signal 11 reads as 139. An
  // exit of 127 means that execv failed.
  r.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// "a\nb\n" gives two lines, without an empty one at the end; a last line that lacks its line end
// is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The keys of a one-line JSON object of ours, in order, with their raw values (strings keep
// their quotes). Our objects are flat: no nested objects or arrays.
std::vector<std::pair<std::string, std::string>> Fields(const std::string& line) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t at = 0;
  // Each round starts at a key's opening quote. Since `at` is left just behind the previous value,
  // the next quote found belongs to the next key.
  while ((at = line.find('"', at)) != std::string::npos) {
    const std::size_t keyEnd = line.find('"', at + 1);
    // Anything other than a colon and a space after the key ends the parse, and the fields found
    // so far are returned. Tests that check the number of fields notice this.
    if (keyEnd == std::string::npos || line.compare(keyEnd + 1, 2, ": ") != 0) break;
    const std::string key = line.substr(at + 1, keyEnd - at - 1);
    // Skips the closing quote, the colon and the space to reach the value's first character.
    std::size_t v = keyEnd + 3, end = v;
    if (v < line.size() && line[v] == '"') {
      // A backslash takes the following character with it, so an escaped quote inside a file name
      // does not end the string.
      for (end = v + 1; end < line.size() && line[end] != '"'; ++end)
        if (line[end] == '\\') ++end;
      ++end;
    } else {
      // Numbers, true, false and null run up to the next comma or the closing brace.
      end = line.find_first_of(",}", v);
    }
    out.emplace_back(key, line.substr(v, end - v));
    at = end;
  }
  return out;
}

// Gives the raw text, quotes included, which is why tests compare strings with escaped quotes. The
// text for a missing key is no number, so std::stoi and std::stod throw on it and the test fails.
std::string Value(const std::string& line, const std::string& key) {
  for (const auto& [k, v] : Fields(line))
    if (k == key) return v;
  return "<absent>";
}

// Seconds printed with five decimals, in whole hundred-thousandths.
long long Units(const std::string& seconds) { return std::llround(std::stod(seconds) * 1e5); }

class CoachCli : public traxelo::testing::ScratchFiles {
 protected:
  CoachCli() : ScratchFiles("coach-cli-") {}
  void SetUp() override {
    // One case supplies the reference, the null run and the run with injected early braking, so
    // all three belong together.
    m_case = coachscore::MakeCase(4, 3, carmodel::Cause::EarlyBraking);
    m_ref = Write("ref.krx", traxelo::testing::MakeReplayFile(m_case.Reference.Data));
    m_null = Write("null.krx", traxelo::testing::MakeReplayFile(m_case.Null.Data));
    m_early = Write("early.krx", traxelo::testing::MakeReplayFile(m_case.Perturbed.Data));
    // Cuts halfway between the second and third crossing: with crossings at 3000 and 4000 the run
    // ends at 3500. That leaves two complete laps and an unfinished third.
    m_cutRun =
        carmodel::Truncate(m_case.Null, (m_case.Null.Crossings[1] + m_case.Null.Crossings[2]) / 2);
    m_cut = Write("cut.krx", traxelo::testing::MakeReplayFile(m_cutRun.Data));
    const auto other =
        carmodel::Drive(carmodel::MakeCircuit(4242, 9), {5, 1.0, carmodel::Cause::None, {}}, 3);
    m_other = Write("other.krx", traxelo::testing::MakeReplayFile(other.Data));
  }
  // Kept beyond SetUp because the tests need its crossings and perturbed corners as the truth to
  // check against.
  coachscore::Case m_case;
  carmodel::Run m_cutRun;
  std::string m_ref, m_null, m_early, m_cut, m_other;
};

TEST_F(CoachCli, LapsJsonTilesEachFileAndFindsTheTrueCrossings) {
  const Result r = RunCli({"laps", "--json", m_ref, m_cut});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  std::map<std::string, std::vector<std::string>> perFile;
  for (const std::string& line : Lines(r.Out)) {
    const auto keys = Fields(line);
    ASSERT_EQ(keys.size(), 6u) << line;
    const char* expected[] = {"file", "lap", "start", "end", "seconds", "complete"};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(keys[k].first, expected[k]) << line;
    // Grouped by the raw value, so the keys of the map include the quotes; the lookup below adds
    // them.
    perFile[Value(line, "file")].push_back(line);
  }
  const std::pair<std::string, const carmodel::Run*> files[] = {{m_ref, &m_case.Reference},
                                                                {m_cut, &m_cutRun}};
  for (const auto& [file, truth] : files) {
    const auto& laps = perFile["\"" + file + "\""];
    // Each crossing ends a lap, and what follows the last one is listed as an incomplete lap.
    ASSERT_EQ(laps.size(), truth->Crossings.size() + 1) << file;
    // The first lap begins after the lead-in of 8 seconds, 8 * 32 samples.
    int start = 256;
    for (std::size_t k = 0; k < laps.size(); ++k) {
      const std::string& lap = laps[k];
      EXPECT_EQ(Value(lap, "lap"), std::to_string(k + 1));
      EXPECT_EQ(std::stoi(Value(lap, "start")), start);
      const int end = std::stoi(Value(lap, "end"));
      // A lap of 1000 samples is 31.25 seconds, or 3125000 units. 100000 / 32 is exactly 3125, so
      // the division loses nothing, and the LL suffix keeps the product out of int range trouble.
      EXPECT_EQ(Units(Value(lap, "seconds")), (end - start) * 100000LL / 32);
      const bool last = k + 1 == laps.size();
      EXPECT_EQ(Value(lap, "complete"), last ? "false" : "true");
      if (last) {
        // The end of the file is known exactly, while a crossing has to be found from the inputs
        // and may be off by 4 samples, an eighth of a second.
        EXPECT_EQ(end, truth->Samples());
      } else {
        EXPECT_NEAR(end, truth->Crossings[k], 4) << file << " lap " << k + 1;
      }
      // The next lap must start on the very sample where this one ended, so gaps and overlaps both
      // fail.
      start = end;
    }
  }
}

TEST_F(CoachCli, LapsTableMarksTheFastestCompleteLapBest) {
  const Result r = RunCli({"laps", m_ref});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  const auto lines = Lines(r.Out);
  ASSERT_EQ(lines.size(), m_case.Reference.Crossings.size() + 2);
  EXPECT_NE(lines.back().find("incomplete"), std::string::npos);
  std::vector<int> lengths;
  int best = -1;
  // Leaves out the header and the last line, whose incomplete lap could be the shortest without
  // being the fastest.
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    std::istringstream in(lines[k]);
    std::string file;
    int lap = 0, start = 0, end = 0;
    in >> file >> lap >> start >> end;
    lengths.push_back(end - start);
    // Remembers the position in lengths, which has just grown by this lap.
    if (lines[k].find("best") != std::string::npos) best = static_cast<int>(lengths.size()) - 1;
  }
  ASSERT_GE(best, 0);
  // Compares lengths rather than positions, so either of two equally fast laps may carry the mark.
  EXPECT_EQ(lengths[best], *std::min_element(lengths.begin(), lengths.end()));
}

TEST_F(CoachCli, CornersJsonTilesTheRaceAndEachRunsLossesAddUpToItsTotal) {
  const Result r = RunCli({"corners", "--json", m_ref, m_null, m_early});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  const char* keys[] = {
      "run",        "lap",         "corner",     "direction",       "ref_start",  "ref_apex",
      "ref_end",    "time_lost",   "entry_lost", "mid_lost",        "exit_lost",  "reason",
      "confidence", "brake_onset", "coast",      "throttle_pickup", "corrections"};
  const std::vector<std::string> reasons = {
      "\"early-braking\"", "\"late-braking\"",      "\"coasting\"", "\"late-throttle\"",
      "\"corrections\"",   "\"slower-mid-corner\"", "\"none\""};
  std::map<std::string, long long> sums, totals;
  std::map<std::string, int> lastEnd, claims, rows;
  for (const std::string& line : Lines(r.Out)) {
    const auto fields = Fields(line);
    const std::string run = Value(line, "run");
    // A line with just the run and its total closes that run's corners; the check further down
    // fails if a corner follows it.
    if (fields.size() == 2) {
      EXPECT_EQ(fields[1].first, "total_lost");
      totals[run] = Units(fields[1].second);
      continue;
    }
    ASSERT_EQ(fields.size(), std::size(keys)) << line;
    for (std::size_t k = 0; k < fields.size(); ++k) EXPECT_EQ(fields[k].first, keys[k]);
    EXPECT_EQ(totals.count(run), 0u) << "a corner after its run's total";
    const int start = std::stoi(Value(line, "ref_start"));
    // The first stretch starts where the lead-in ends and each later one where the previous ended,
    // so a run's stretches cover the reference without gaps.
    EXPECT_EQ(start, lastEnd.count(run) ? lastEnd[run] : 256) << line;
    // Has to come after the check of the start, which needs the previous end, and before the apex
    // check, which needs the new one.
    lastEnd[run] = std::stoi(Value(line, "ref_end"));
    EXPECT_LT(start, std::stoi(Value(line, "ref_apex")));
    EXPECT_LT(std::stoi(Value(line, "ref_apex")), lastEnd[run]);
    const std::string direction = Value(line, "direction");
    EXPECT_TRUE(direction == "\"left\"" || direction == "\"right\"") << line;
    const std::string reason = Value(line, "reason");
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), reason), reasons.end()) << line;
    const double confidence = std::stod(Value(line, "confidence"));
    EXPECT_TRUE(confidence >= 0 && confidence <= 1) << line;
    sums[run] += Units(Value(line, "time_lost"));
    // The parts must add up as printed, not just before rounding: 0.10000, 0.03125 and -0.01000
    // give 10000 + 3125 - 1000 = 12125 units, so time_lost has to read 0.12125.
    EXPECT_EQ(Units(Value(line, "entry_lost")) + Units(Value(line, "mid_lost")) +
                  Units(Value(line, "exit_lost")),
              Units(Value(line, "time_lost")));
    ++rows[run];
    if (reason != "\"none\"") ++claims[run];
    if (reason == "\"early-braking\"") {
      // Onset is relative to the reference, negative when the run brakes earlier.
      EXPECT_LT(std::stod(Value(line, "brake_onset")), 0) << "early braking with a later onset";
    }
  }
  const std::string names[] = {"\"" + m_null + "\"", "\"" + m_early + "\""};
  for (const std::string& run : names) {
    ASSERT_EQ(totals.count(run), 1u) << run;
    // Exact again, so rounding in the rows may not drift away from the printed total.
    EXPECT_EQ(sums[run], totals[run]) << run;
  }
  // The reference's last complete lap ends the last stretch.
  EXPECT_NEAR(lastEnd[names[0]], m_case.Reference.Crossings.back(), 4);
  // The injected cause shows; the null run, the same driver, claims next to nothing.
  const int perturbedStretches = static_cast<int>(m_case.PerturbedCorners.size()) * 3;
  // At least three quarters of the perturbed stretches must name a reason: with 4 perturbed
  // corners that is 9 of 12. Any reason counts here, not just early braking.
  EXPECT_GE(claims[names[1]], perturbedStretches * 3 / 4);
  // At most one row in twenty may claim a reason: with 60 rows, 3.
  EXPECT_LE(claims[names[0]] * 20, rows[names[0]]);
}

TEST_F(CoachCli, CornersCsvHoldsTheJsonRowsUnderOneHeader) {
  const Result json = RunCli({"corners", "--json", m_ref, m_early});
  const Result csv = RunCli({"corners", "--csv", m_ref, m_early});
  ASSERT_EQ(csv.Exit, 0) << csv.Err;
  const auto rows = Lines(csv.Out);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0],
            "run,lap,corner,direction,ref_start,ref_apex,ref_end,time_lost,entry_lost,mid_lost,"
            "exit_lost,reason,confidence,brake_onset,coast,throttle_pickup,corrections");
  const auto objects = Lines(json.Out);
  ASSERT_EQ(rows.size(), objects.size());  // the header takes the place of the total line
  for (std::size_t k = 1; k < rows.size(); ++k) {
    std::string expected;
    // Row k belongs to object k - 1 because of the header. As both lists are equally long, the
    // last object, the total, is never reached.
    for (const auto& [key, value] : Fields(objects[k - 1])) {
      // CSV shows null as an empty cell and strings without their quotes.
      std::string v = value == "null" ? "" : value;
      if (!v.empty() && v.front() == '"') v = v.substr(1, v.size() - 2);
      // An empty `expected` marks the first field. That works because the first field, the run's
      // path, is never empty.
      expected += (expected.empty() ? "" : ",") + v;
    }
    EXPECT_EQ(rows[k], expected);
  }
}

TEST_F(CoachCli, CornersReportLeadsWithTheThreeBiggestLosses) {
  const Result r = RunCli({"corners", m_ref, m_early});
  ASSERT_EQ(r.Exit, 0) << r.Err;
  const auto lines = Lines(r.Out);
  const auto at = std::find(lines.begin(), lines.end(), "  biggest opportunities:");
  ASSERT_NE(at, lines.end()) << r.Out;
  // "    Lap 2, T7 (left): −0.31 s — brakes 0.28 s earlier than the reference"
  std::vector<double> shown;
  for (auto it = at + 1; it != lines.end() && it != at + 4; ++it) {
    int lap = 0, corner = 0;
    // Seven letters at most, leaving room for the terminating zero.
    char direction[8] = {};
    ASSERT_EQ(std::sscanf(it->c_str(), "    Lap %d, T%d (%7[a-z]):", &lap, &corner, direction), 3)
        << *it;
    EXPECT_TRUE(std::string(direction) == "left" || std::string(direction) == "right") << *it;
    // The report prints a real minus sign and a dash, each several bytes long in UTF-8. Offsets
    // therefore come from the sizes of these strings, not from a count of characters.
    const std::string minus = "): \u2212", dash = " s \u2014 ";
    const std::size_t figure = it->find(minus), words = it->find(dash);
    ASSERT_NE(figure, std::string::npos) << *it;
    ASSERT_NE(words, std::string::npos) << *it;
    EXPECT_LT(words + dash.size(), it->size()) << "no reason in words: " << *it;
    // The text between the markers is the bare figure, so "−0.31 s" yields 0.31, a positive loss
    // like time_lost in the JSON.
    shown.push_back(std::stod(it->substr(figure + minus.size(), words - figure - minus.size())));
  }
  ASSERT_EQ(shown.size(), 3u);
  // The same three as the biggest time_lost of the JSON, biggest first.
  std::vector<double> lost;
  for (const std::string& line : Lines(RunCli({"corners", "--json", m_ref, m_early}).Out))
    if (Fields(line).size() > 2) lost.push_back(std::stod(Value(line, "time_lost")));
  // Sorting through reverse iterators puts the biggest loss first.
  std::sort(lost.rbegin(), lost.rend());
  // The report has two decimals and the JSON five, so rounding alone can part them by up to 0.005.
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], lost[k], 0.005);
}

TEST_F(CoachCli, CornersGivesNoCornersForARunElsewhere) {
  const Result json = RunCli({"corners", "--json", m_ref, m_other});
  // A run on another circuit is a finding rather than a failure, so the exit status stays 0.
  ASSERT_EQ(json.Exit, 0) << json.Err;
  EXPECT_EQ(json.Out, "{\"run\": \"" + m_other + "\", \"total_lost\": null, \"matches\": false}\n");
  const Result report = RunCli({"corners", m_ref, m_other});
  EXPECT_NE(report.Out.find("does not match the reference"), std::string::npos) << report.Out;
}

TEST_F(CoachCli, UsageErrorsAndFailingFiles) {
  // A failing file is reported on stderr, or with --json of laps as the file's error object.
  struct Case {
    std::vector<std::string> Args;
    int Exit;
    const char* Report;  // where the problem shows
  };
  // Bad arguments give 2 and a file that cannot be loaded gives 1. missing.krx is never written.
  const Case cases[] = {
      {{"laps"}, 2, "stderr"},
      {{"laps", "--csv", m_ref}, 2, "stderr"},
      {{"corners", m_ref}, 2, "stderr"},
      {{"corners", "--json", "--csv", m_ref, m_null}, 2, "stderr"},
      {{"corners", m_ref, Path("missing.krx")}, 1, "stderr"},
      {{"laps", m_ref, Path("missing.krx")}, 1, "stderr"},
      {{"laps", "--json", Path("missing.krx")}, 1, "stdout"},
  };
  for (const Case& c : cases) {
    const Result r = RunCli(c.Args);
    EXPECT_EQ(r.Exit, c.Exit) << c.Args.back();
    if (std::string(c.Report) == "stderr") {
      EXPECT_FALSE(r.Err.empty()) << c.Args.back();
    } else {
      EXPECT_NE(r.Out.find("\"error\": "), std::string::npos) << r.Out;
    }
  }
  // The reference loads, yet nothing is printed for it once the run has failed.
  EXPECT_EQ(RunCli({"corners", m_ref, Path("missing.krx")}).Out, "");
  const Result help = RunCli({"--help"});
  EXPECT_NE(help.Out.find("  laps [--json] FILE..."), std::string::npos);
  EXPECT_NE(help.Out.find("  corners REF RUN..."), std::string::npos);
}

}  // namespace
