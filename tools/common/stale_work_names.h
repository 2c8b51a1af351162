// stale_work_names.h: the working files an earlier run left behind.
//
//     removeStaleWorkNames("song.wav", ".part-");      // song.wav.part-4242
//     removeStaleWorkNames("show.mp4", ".capture-");   // show.mp4.capture-4242.video
//
// Every output is first written under a working name: the output's name,
// a marker and the writing process's id, maybe followed by more
// (".video"). A run that was killed, or a machine that went down, leaves
// those behind. Before writing an output, a tool removes every such name
// of that output whose process is no longer running, and says so on
// standard error ("ormel-songwav: removed song.wav.part-4242, left by an
// earlier run that did not finish"); those of a running process, which may
// be writing them right now, stay. Each folder is listed once per process
// and marker, so writing thousands of files into one folder lists it once.
#pragma once

#include <string>
#include <string_view>

void removeStaleWorkNames(const std::string& path, std::string_view marker);
