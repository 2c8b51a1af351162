# Sourced by the fuzz scripts: $synth_sources, the synthesizer and the song
# loader with the platform files they need, built without the player.
synth_sources=""
for f in synth_stream modulators voice_effects oscillator voice voice_lanes instrument bus_effects \
         effect_bus synth song_loader sequencer; do
  synth_sources="$synth_sources $root/src/music/$f.cpp"
done
synth_sources="$synth_sources $root/src/platform/core/runtime_rand.cpp $root/src/platform/core/debug_output.cpp
               $root/src/platform/posix/debug_string_posix.cpp"
