// The headless board harness: runs the board and the runtime with the fake game under a
// control script and writes the per-frame hash files, so that two runs can be compared byte
// for byte. Not a product program.
//   board_harness --script FILE [--hashes FILE] [--video-hashes FILE] [--sound-hashes FILE]
#include "fake_game.h"
#include "fake_sound.h"
#include "harness_run.h"

namespace {

// the fake game installs its own code list at its entry
void install()
{
    fake_sound_install();
}

}  // namespace

int main(int argc, char **argv) { return harness_run(argc, argv, {"board_harness", install, fake_sound_frame}); }
