// libFuzzer target for the replay reader: arbitrary bytes through decoding, colouring and the
// channel split, checked against a plain byte-at-a-time decoder and the replay writer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ReferenceDecoder.h"
#include "ReplayWriter.h"
#include "data/ReplayDecoder.h"

namespace {

using namespace traxelo;
using fuzzing::Check;
using fuzzing::ReferenceDecode;

void CheckFile(std::span<const std::uint8_t> file) {
  const auto blocks = DecodeReplayStream(file);
  const auto expected = ReferenceDecode(file);
  Check(blocks.has_value() == expected.has_value(), "decoder and reference disagree on failure");
  const auto loaded = DecodeReplayFile(file);
  Check(loaded.has_value() == blocks.has_value(), "file decode and stream decode disagree");

  if (!blocks) {
    Check(blocks.error() == expected.error(), "decoder and reference report different errors");
    Check(loaded.error() == blocks.error(), "file decode reports a different error");
    Check(!blocks.error().Message.empty() && blocks.error().Message.back() != '.',
          "error message empty or ends in a full stop");
    return;
  }

  const BlockList& a = blocks.value();
  Check(a == expected.value(), "decoder and reference give different blocks");
  Check(a.size() >= 2, "fewer than the two trailing blocks");
  Check(a.back() == SampleBlock{}, "last block is not the zero block");

  const ReplayData& d = loaded.value().Data;
  Check(d.Seconds >= 0 && static_cast<std::size_t>(d.Seconds) == a.size() / 4,
        "Seconds is not blocks div 4");
  const std::vector<SampleBlock>* channels[4] = {&d.Steering, &d.Acceleration, &d.Brakes,
                                                 &d.Buttons};
  for (std::size_t c = 0; c < 4; ++c) {
    Check(channels[c]->size() == static_cast<std::size_t>(d.Seconds), "channel size");
    for (std::size_t s = 0; s < channels[c]->size(); ++s)
      Check((*channels[c])[s] == a[4 * s + c], "channel block is not its decoded block");
  }

  const ReplayColor stored{file[ColorOffset], file[ColorOffset + 1], file[ColorOffset + 2]};
  const ReplayColor color = loaded.value().Color;
  Check(color == BrightenColor(stored.Red, stored.Green, stored.Blue), "colour not brightened");
  Check(color.Red > stored.Red || stored.Red == 255, "brightening lowered red");
  Check(color.Green > stored.Green || stored.Green == 255, "brightening lowered green");
  Check(color.Blue > stored.Blue || stored.Blue == 255, "brightening lowered blue");
  Check(color.Red >= 96 || color.Green >= 96 || color.Blue >= 96, "colour not bright enough");

  // What the writer makes of the channels must read back as the same channels.
  const auto again = DecodeReplayFile(testing::MakeReplayFile(d, stored));
  Check(again.has_value(), "re-encoded channels do not load");
  Check(again.value().Data == d, "re-encoded channels read back differently");

  // A filled store entry holds exactly what was decoded.
  ReplayStore store;
  Check(store.AddReplaySlot(), "AddReplaySlot refused an empty store");
  store.SetEntry(0, d, color);
  Check(store.Count() == 1 && store.Data().size() == 1 && store.Visible().size() == 1 &&
            store.Colors().size() == 1,
        "store sizes after one entry");
  Check(store.Data()[0] == d && store.Colors()[0] == color, "store entry differs");
}

}  // namespace

// The input is used twice: as the sample stream behind a header whose colour bytes are the
// input's first three bytes, and as a whole file (which reaches the stream only when long).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  std::vector<std::uint8_t> file(StreamOffset, 0);
  for (std::size_t k = 0; k < 3 && k < size; ++k) file[ColorOffset + k] = data[k];
  file.insert(file.end(), input.begin(), input.end());
  CheckFile(file);
  CheckFile(input);
  return 0;
}
