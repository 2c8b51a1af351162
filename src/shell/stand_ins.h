// stand_ins.h: what the show calls in subsystems that are not built yet.
//
// Each stand-in has the name and shape the show calls and does just enough
// for the show to run; each goes when the real one is in place.
#pragma once

#include <cstdint>

// The soundtrack player. The stand-in plays nothing; its position counts
// order steps on the frame clock's counter from start(), at the song's
// 3.837 seconds per step, so that the timeline moves as with the music.
class MusicPlayer {
 public:
  void create(const unsigned char* songBlock, void* window, bool preRender);
  void start();
  int position();
  void destroy();

 private:
  std::uint64_t startCount_ = 0;
  bool started_ = false;
};
