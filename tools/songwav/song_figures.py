#!/usr/bin/python3
"""Prints the figures that docs/soundtrack.md gives for the soundtrack:

    tools/songwav/song_figures.py [--song content/ormel.song] [--songwav build/bin/ormel-songwav]
                                  [--plots docs/]

renders the song with ormel-songwav (the full mix, one stem per instrument
with the other mixer volumes at 0, and a few short test scores played on the
song's own instruments) into a temporary folder, and measures them with
numpy and ffmpeg's ebur128 filter. With --plots it also draws
soundtrack_spectrogram.png (sox) and soundtrack_loudness.png (matplotlib)
into the folder given.

The definitions, so that anyone gets the same numbers:
- loudness: ebur128's integrated loudness of the span, cut out of the render
  by atrim; true peak by ebur128=peak=true over the whole render;
- spectra: the mono sum (L+R)/2, a 2048-point Hann STFT with a 441-sample hop;
- bar fingerprint: 40 triangular mel bands from 30 Hz to 16 kHz, log10 of
  the band power; a bar (128 ticks) is the 16 means over its sixteenths
  (8 ticks; a frame belongs to the sixteenth its centre falls in),
  concatenated; two bars' similarity is the correlation of the vectors with
  each one's own mean removed; in order, a bar is distinct when no earlier
  distinct bar reaches 0.90;
- onsets: the mean over the mel bands of the rise of the band levels in dB
  (80 dB below the loudest), normalised to 0..1 and peak-picked (a local
  maximum over 30 ms before, 0.07 above the mean of the 100 ms on each
  side, 30 ms after the last onset);
- centroid: of the section's summed STFT power; section against section:
  the mean correlation of the bars in turn;
- distinct pluck and bass bars: the note-ons the sequencer plays and the
  layers hear, per bar the (tick, note - lowest note) pairs;
- inharmonic energy: a test note of the instrument alone (the lead held,
  the bells struck four times and the last three measured while they ring),
  2048-point Blackman-Harris frames; the power outside the bands around the
  harmonics (the window's main lobe, widened by the vibrato's swing) of each
  frame's own fundamental, over all the power. Beside it, the same figure
  for a steady pure sine of that pitch whose phase slips at block starts as
  the oscillators' does: what the slips alone cost at that pitch (with the
  exact pitch and a vibrato the cost moves by several dB either way).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import wave

try:
    import numpy as np
except ImportError:
    sys.exit("song_figures.py needs the Debian packages of .ci/packages-song-tools.txt; as root:\n"
             "  . .ci/common.sh && ensure_packages song-tools")

sys.dont_write_bytecode = True  # no __pycache__ beside the tool
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from song_source import SongSource  # noqa: E402

RATE = 44100
SAMPLES_PER_TICK = 661
STEP_TICKS = 256
BAR_TICKS = 128
SIXTEENTH_TICKS = 8
STEP = STEP_TICKS * SAMPLES_PER_TICK
END_STEP = 32            # the show stops when this order step starts
FFT = 2048
HOP = 441
MEL_BANDS = 40
MEL_LOW, MEL_HIGH = 30.0, 16000.0
DISTINCT_BAR = 0.90
# Onset picking: band levels within this range of the loudest; a peak of
# the flux that is the largest over the time before it, stands this far
# above the mean of the time around it, and comes this long after the last.
ONSET_RANGE_DB = 80.0
ONSET_MAX_SECONDS = 0.03
ONSET_MEAN_SECONDS = 0.10
ONSET_DELTA = 0.07
ONSET_WAIT_SECONDS = 0.03
TAIL_FRAMES = 2205       # 50 ms
RUN_FRAMES = 100         # one-second windows start every this many frames
SILENT_LUFS = -100.0     # ebur128's levels below this stand for no signal

SECTIONS = [("intro", 0, 4), ("tune", 4, 8), ("tune up", 8, 12), ("break", 12, 14),
            ("bells", 14, 18), ("bells 2", 18, 22), ("break 2", 22, 24),
            ("finale", 24, 28), ("finale 2", 28, 32)]
# Energy shares: sub, low, mid, high-mid, air.
BANDS = [("sub", 0, 60), ("low", 60, 250), ("mid", 250, 2000),
         ("high-mid", 2000, 6000), ("air", 6000, RATE / 2)]

BASS, DRUMS, PLUCKS, LEAD, BELLS, PAD = range(6)
STEMS = {BASS: "bass", DRUMS: "drums", PLUCKS: "plucks", LEAD: "lead", BELLS: "bells", PAD: "pad"}
DRUM_SECTIONS = [(4, 8), (8, 12), (14, 22), (24, 32)]
HAT_TICKS = 12           # how long a hat is measured, longer than it sounds
# (part, instrument, controller, written notes in eighths: A-3 E-4 A-4 B-4
# for the plucks, A-1 E-2 A-2 for the bass; lowest frequency of the band
# the controller brightens)
SWEEPS = [("plucks", PLUCKS, 8, [39, 46, 51, 46, 53, 46, 51, 46, 39, 46, 51, 46, 53, 46, 51, 46], 3000.0),
          ("bass", BASS, 7, [15, 15, 27, 15, 22, 15, 27, 15, 15, 15, 27, 15, 22, 15, 27, 15], 500.0)]
TONE_FFT = 2048
MAIN_LOBE_BINS = 5       # the Blackman-Harris window's main lobe is 4 bins wide on each side
BELL_RING_TICKS = 12     # the part of a bell note that is measured after its first tick
# (name, instrument, written note, sounding Hz, pitch swing) of the
# inharmonic-energy tests: within one frame the lead's vibrato moves its
# pitch by about 0.2 %; the bells sound two octaves above the written note.
TEST_NOTES = [("lead A4", LEAD, 51, 440.0, 0.002), ("lead E6", LEAD, 70, 1318.5, 0.002),
              ("lead G6", LEAD, 73, 1568.0, 0.002), ("bell A6", BELLS, 51, 1760.0, 0.001),
              ("bell D7", BELLS, 56, 2349.3, 0.001)]
HELD_FROM_TICK = 74      # the lead's test note, 10 blocks after it started


# --- rendering -----------------------------------------------------------

class Renderer:
    def __init__(self, songwav, folder):
        self.songwav = songwav
        self.folder = folder

    def render(self, name, source_text, ticks=None):
        source = os.path.join(self.folder, name + ".song")
        out = os.path.join(self.folder, name + ".wav")
        with open(source, "w", encoding="utf-8") as f:
            f.write(source_text)
        command = [self.songwav, out, "--song", source]
        if ticks is not None:
            command += ["--ticks", str(ticks)]
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return out


def read_wav(path):
    with wave.open(path, "rb") as w:
        assert w.getnchannels() == 2 and w.getsampwidth() == 2 and w.getframerate() == RATE
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
    return data.reshape(-1, 2).astype(np.float64) / 32768.0


def db(power):
    return 10.0 * np.log10(np.maximum(power, 1e-30))


def ebur128(path, start=None, end=None, log=False):
    """Integrated loudness, loudness range and true peak of a span, and with
    `log` the (time, momentary, short-term) of every 100 ms."""
    filters = "ebur128=peak=true"
    if start is not None:
        filters = f"atrim=start_sample={start}:end_sample={end}," + filters
    if log:
        filters += ":framelog=info"
    result = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-i", path, "-af", filters, "-f", "null", "-"],
                            check=True, capture_output=True, text=True).stderr
    summary = result[result.rindex("Summary:"):]
    figures = {key: float(re.search(key + r":\s+(-?[\d.]+|-inf)", summary).group(1))
               for key in ("I", "LRA", "Peak")}
    if log:
        figures["log"] = [(float(t), float(m), float(s)) for t, m, s in
                          re.findall(r"t: *([\d.]+) .*? M: *(-?[\d.]+) S: *(-?[\d.]+)", result)]
    return figures


# --- spectra -------------------------------------------------------------

def stft_power(mono):
    frames = 1 + (len(mono) - FFT) // HOP
    window = np.hanning(FFT)
    index = np.arange(FFT)[None, :] + HOP * np.arange(frames)[:, None]
    return np.abs(np.fft.rfft(mono[index] * window, axis=1)) ** 2


def mel_filters():
    def mel(f):
        return 2595.0 * np.log10(1.0 + f / 700.0)

    def hz(m):
        return 700.0 * (10.0 ** (m / 2595.0) - 1.0)
    edges = hz(np.linspace(mel(MEL_LOW), mel(MEL_HIGH), MEL_BANDS + 2))
    freqs = np.fft.rfftfreq(FFT, 1.0 / RATE)
    bank = np.zeros((MEL_BANDS, len(freqs)))
    for b in range(MEL_BANDS):
        lo, mid, hi = edges[b:b + 3]
        bank[b] = np.clip(np.minimum((freqs - lo) / (mid - lo), (hi - freqs) / (hi - mid)), 0.0, None)
    return bank


def frame_centres(count):
    return HOP * np.arange(count) + FFT // 2


def bar_fingerprints(mel_log, bars):
    centres = frame_centres(len(mel_log))
    sixteenth = centres // (SIXTEENTH_TICKS * SAMPLES_PER_TICK)
    per_bar = BAR_TICKS // SIXTEENTH_TICKS
    vectors = []
    for bar in range(bars):
        parts = [mel_log[sixteenth == bar * per_bar + k].mean(axis=0) for k in range(per_bar)]
        v = np.concatenate(parts)
        vectors.append(v - v.mean())
    return vectors


def correlation(a, b):
    return float(np.dot(a, b) / np.sqrt(np.dot(a, a) * np.dot(b, b)))


def distinct(vectors):
    kept = []
    for v in vectors:
        if all(correlation(v, k) < DISTINCT_BAR for k in kept):
            kept.append(v)
    return len(kept)


def onset_times(mel_power):
    """The sample positions (frame centres) of the onsets."""
    level = db(mel_power)
    level = np.maximum(level, level.max() - ONSET_RANGE_DB)
    flux = np.maximum(np.diff(level, axis=0), 0.0).mean(axis=1)
    flux = np.concatenate([[0.0], flux])
    flux = (flux - flux.min()) / (flux.max() - flux.min())
    frames_per_second = RATE / HOP
    before = round(ONSET_MAX_SECONDS * frames_per_second)
    around = round(ONSET_MEAN_SECONDS * frames_per_second)
    wait = round(ONSET_WAIT_SECONDS * frames_per_second)
    onsets, last = [], -wait - 1
    for n in range(len(flux)):
        if flux[n] < flux[max(0, n - before):n + 1].max():
            continue
        if flux[n] < flux[max(0, n - around):n + around + 1].mean() + ONSET_DELTA or n - last <= wait:
            continue
        onsets.append(HOP * n + FFT // 2)
        last = n
    return np.array(onsets)


def centroid(power_sum):
    freqs = np.fft.rfftfreq(FFT, 1.0 / RATE)
    return float((freqs * power_sum).sum() / power_sum.sum())


def third_octaves(power_sum, low=1000.0, high=8000.0):
    """(centre, dB) of the third-octave bands from `low` to `high`."""
    freqs = np.fft.rfftfreq(FFT, 1.0 / RATE)
    centres = 1000.0 * 2.0 ** (np.arange(-30, 14) / 3.0)
    out = []
    for c in centres[(centres >= low * 0.99) & (centres <= high * 1.01)]:
        band = (freqs >= c * 2 ** (-1 / 6)) & (freqs < c * 2 ** (1 / 6))
        out.append((c, float(db(power_sum[band].sum()))))
    return out


# --- test scores on the song's instruments --------------------------------

def note_name(note):
    names = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]
    return f"{note:03d}" if note < 6 or note > 113 else names[(note + 6) % 12] + str((note + 6) // 12)


def score(channel, rows, controller=None):
    """One order step on `channel` playing `rows`: [(row, [(note, vel hex)])],
    rows of 8 ticks, with a (controller, value) held from the start, then
    silence."""
    held = f" {controller[0]}:{controller[1]}" if controller else ""
    lines = [f"track {channel} length=2", f"  00 1 +0{held}", "  01 63 +0", "pattern 1 rows=32"]
    for row, cells in rows:
        text = " | ".join(f"{note_name(n) if n != 255 else '==='} {v} .. .." for n, v in cells)
        lines.append(f"  {row:02d} {text}")
    lines += ["pattern 63 rows=1", "  00 " + " | ".join(["=== .. .. .."] * 16)]
    return lines


def inharmonic_db(signal, starts, f0, vibrato):
    """Power away from the harmonics, over all the power, summed over the
    frames that start at `starts`. Each frame's own fundamental is the pitch
    within twice `vibrato` (a fraction) of f0 whose first harmonics catch
    the most power; a harmonic's band is the window's main lobe widened by
    `vibrato` of its frequency."""
    phase = 2 * np.pi * np.arange(TONE_FFT) / (TONE_FFT - 1)
    window = 0.35875 - 0.48829 * np.cos(phase) + 0.14128 * np.cos(2 * phase) - 0.01168 * np.cos(3 * phase)
    freqs = np.fft.rfftfreq(TONE_FFT, 1.0 / RATE)
    bin_hz = RATE / TONE_FFT
    total = off = 0.0
    for start in starts:
        power = np.abs(np.fft.rfft(signal[start:start + TONE_FFT] * window)) ** 2
        candidates = f0 * (1.0 + np.linspace(-2 * vibrato, 2 * vibrato, 41))
        caught = [sum(power[np.abs(freqs - k * c) <= 2 * bin_hz].sum() for k in range(1, 6)) for c in candidates]
        f = candidates[int(np.argmax(caught))]
        harmonic = freqs < 20.0
        for k in range(1, int(RATE / 2 / f) + 1):
            harmonic |= np.abs(freqs - k * f) <= MAIN_LOBE_BINS * bin_hz + vibrato * k * f
        total += power.sum()
        off += power[~harmonic].sum()
    return float(db(off / total))


def band_db(signal, low, high):
    spectrum = np.abs(np.fft.rfft(signal)) ** 2
    freqs = np.fft.rfftfreq(len(signal), 1.0 / RATE)
    return float(db(spectrum[(freqs >= low) & (freqs < high)].sum()))


# --- the report ----------------------------------------------------------

def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--song", default=os.path.join(root, "content", "ormel.song"))
    parser.add_argument("--songwav", default=os.path.join(root, "build", "bin", "ormel-songwav"))
    parser.add_argument("--plots", help="folder for soundtrack_spectrogram.png and soundtrack_loudness.png")
    args = parser.parse_args()

    with open(args.song, encoding="utf-8") as f:
        text = f.read()
    source = SongSource(text)
    with tempfile.TemporaryDirectory(prefix="song-figures-") as folder:
        renderer = Renderer(args.songwav, folder)
        mix_path = renderer.render("mix", text)
        stems = {i: read_wav(renderer.render("stem%d" % i, source.stem(i))) for i in STEMS}
        report(args, source, renderer, Render(mix_path, read_wav(mix_path), stems))


class Render:
    """The mix and its analyses, shared by the figures."""

    def __init__(self, path, mix, stems):
        self.path, self.mix, self.stems = path, mix, stems
        self.power = stft_power(mix.mean(axis=1))
        self.mel_power = self.power @ mel_filters().T
        self.centres = frame_centres(len(self.power))
        self.bars = bar_fingerprints(np.log10(np.maximum(self.mel_power, 1e-20)), 2 * END_STEP)

    def lufs(self, first, end):
        return ebur128(self.path, first * STEP, end * STEP)["I"]

    def power_sum(self, first, end):
        return self.power[(self.centres >= first * STEP) & (self.centres < end * STEP)].sum(axis=0)


def report(args, source, renderer, render):
    whole = ebur128(render.path, log=bool(args.plots))
    arc(render)
    print()
    variety(source, render)
    print()
    ending(render)
    print()
    balance(render)
    print()
    drums(render, renderer, source)
    print()
    controllers(source, renderer)
    print()
    aliasing(source, renderer)
    print()
    master(render, whole)
    if args.plots:
        plots(args.plots, render.path, whole["log"])


def arc(render):
    onsets = onset_times(render.mel_power)

    def rate(a, b):
        return np.sum((onsets >= a * STEP) & (onsets < b * STEP)) / ((b - a) * STEP / RATE)
    print("section   steps  LUFS   centroid  onsets/s")
    for name, a, b in SECTIONS:
        print(f"{name:9s} {a:2d}-{b - 1:<2d}  {render.lufs(a, b):5.1f}  {centroid(render.power_sum(a, b)):6.0f} Hz"
              f"  {rate(a, b):5.1f}")
    finale = render.lufs(24, 32)
    tune = max(render.lufs(4, 8), render.lufs(8, 12))
    others = [(a, b) for _, a, b in SECTIONS if b <= 24]
    brightest = max(others, key=lambda s: centroid(render.power_sum(*s)))
    densest = max(others, key=lambda s: rate(*s))
    print(f"steps 24-31: {finale:.1f} LUFS, {finale - tune:+.1f} LU over the louder of 4-7 and 8-11; "
          f"centroid {centroid(render.power_sum(24, 32)):.0f} Hz, {rate(24, 32):.1f} onsets a second; before "
          f"it the brightest section is {brightest[0]}-{brightest[1] - 1} "
          f"({centroid(render.power_sum(*brightest)):.0f} Hz), the densest {densest[0]}-{densest[1] - 1} "
          f"({rate(*densest):.1f})")
    for a, b in ((24, 4), (28, 8)):
        similarity = np.mean([correlation(render.bars[2 * a + i], render.bars[2 * b + i]) for i in range(8)])
        print(f"steps {a}-{a + 3} against {b}-{b + 3}: mean bar correlation {similarity:.2f}")
    print(f"steps 18-21: {render.lufs(18, 22):.1f} LUFS")


def variety(source, render):
    print(f"distinct bars {distinct(render.bars)} of {len(render.bars)}")
    for channel in (PLUCKS, BASS):
        per_bar = {}
        for tick, note in source.note_ons(channel, END_STEP * STEP_TICKS):
            per_bar.setdefault(tick // BAR_TICKS, []).append((tick % BAR_TICKS, note))
        shapes = {tuple(sorted((t, n - min(n for _, n in notes)) for t, n in notes)) for notes in per_bar.values()}
        rhythms = {tuple(sorted({t for t, _ in shape})) for shape in shapes}
        print(f"{STEMS[channel]}: {len(shapes)} distinct bars in {len(per_bar)} up to transposition, "
              f"{len(rhythms)} rhythms")


def ending(render):
    end, window = END_STEP * STEP, TAIL_FRAMES
    print(f"level over the 50 ms before step 32: {db(np.mean(render.mix[end - window:end] ** 2)):.1f} dBFS ("
          + ", ".join(f"{STEMS[i]} {db(np.mean(stem[end - window:end] ** 2)):.1f}" for i, stem in render.stems.items())
          + ")")
    level = np.convolve(np.mean(render.mix ** 2, axis=1), np.ones(window) / window, mode="valid")
    loud = np.nonzero(db(level) > -60.0)[0]
    print(f"the last 50 ms above -60 dBFS end {(loud[-1] + window - end) / RATE:+.2f} s from step 32")


def balance(render):
    total = render.power.sum(axis=0)
    freqs = np.fft.rfftfreq(FFT, 1.0 / RATE)
    print("energy: " + ", ".join(f"{name} {100 * total[(freqs >= lo) & (freqs < hi)].sum() / total.sum():.1f} %"
                                 for name, lo, hi in BANDS))
    bands = third_octaves(total)
    print("third octaves against 1 kHz: " + ", ".join(f"{c / 1000:.2g}k {v - bands[0][1]:+.1f}" for c, v in bands))
    at = dict(bands)
    hole = max(at[c] for c in at if 1000 <= c < 1300) - min(at[c] for c in at if 1300 <= c < 4100)
    print(f"fall from the 1.25 kHz third to the lowest third up to 4 kHz: {hole:.1f} dB")
    plucks = render.stems[PLUCKS].mean(axis=1)
    bright = [band_db(plucks[a * STEP:b * STEP], 3000, RATE / 2) - band_db(plucks[a * STEP:b * STEP], 0, RATE / 2)
              for a, b in ((4, 8), (8, 12))]
    print(f"plucks' share above 3 kHz, steps 8-11 against 4-7: {bright[1] - bright[0]:+.1f} dB")
    span = render.mix[4 * STEP:32 * STEP]
    mid, side = span.sum(axis=1) / 2, (span[:, 0] - span[:, 1]) / 2
    lowest = min(np.corrcoef(span[i:i + RATE].T)[0, 1] for i in range(0, len(span) - RATE, RATE // 2))
    print(f"side/mid steps 4-31: {db(np.sum(side ** 2) / np.sum(mid ** 2)):.1f} dB, correlation "
          f"{np.corrcoef(span.T)[0, 1]:.2f}, lowest over one second {lowest:.2f}")


def drums(render, renderer, source):
    stem = render.stems[DRUMS].mean(axis=1)
    crests = [db(np.max(stem[a * STEP:b * STEP] ** 2) / np.mean(stem[a * STEP:b * STEP] ** 2)) for a, b in DRUM_SECTIONS]
    print("drum stem crest: " + ", ".join(f"steps {a}-{b - 1} {c:.1f} dB" for (a, b), c in zip(DRUM_SECTIONS, crests)))
    # A hat alone, then the same hat on a kick, both at full velocity.
    wav = read_wav(renderer.render("hat", source.with_score(
        score(DRUMS, [(0, [(2, "ff")]), (16, [(2, "ff"), (1, "ff")])]), DRUMS), ticks=STEP_TICKS)).mean(axis=1)
    length, kick = HAT_TICKS * SAMPLES_PER_TICK, 128 * SAMPLES_PER_TICK
    loss = band_db(wav[:length], 5000, RATE / 2) - band_db(wav[kick:kick + length], 5000, RATE / 2)
    print(f"a hat under a kick loses {loss:.1f} dB above 5 kHz")


def master(render, whole):
    mix = render.mix
    sums = np.vstack([np.zeros(2), np.cumsum(mix, axis=0)])

    def worst(every):
        starts = np.arange(0, len(mix) - RATE + 1, every)
        return np.abs(sums[starts + RATE] - sums[starts]).max() / RATE
    print(f"integrated {whole['I']:.1f} LUFS, range {whole['LRA']:.1f} LU, true peak {whole['Peak']:.1f} dBTP, "
          f"{int(np.sum(np.abs(mix) >= 32767 / 32768))} samples at full scale")
    print(f"worst one-second mean {worst(RATE // 10):.4f} (a window every 0.1 s, as measure_song.sh), "
          f"{worst(RUN_FRAMES):.4f} (every {RUN_FRAMES} frames, as the embedded-song test)")


def controllers(source, renderer):
    """The filter controllers over their whole range, on a figure of the part they move."""
    for name, channel, controller, notes, low in SWEEPS:
        level = []
        for value in (0, 255):
            rows = [(2 * i, [(n, "c0")]) for i, n in enumerate(notes)]
            wav = read_wav(renderer.render("sweep", source.with_score(score(channel, rows, (controller, value)), channel),
                                           ticks=STEP_TICKS)).mean(axis=1)
            level.append(band_db(wav, low, RATE / 2))
        print(f"controller {controller} from 0 to 255 moves the {name} above {low / 1000:g} kHz by "
              f"{level[1] - level[0]:+.1f} dB")


def aliasing(source, renderer):
    for name, channel, note, f0, vibrato in TEST_NOTES:
        if channel == LEAD:
            # A first note sets the glide; the second is held to the end of the step.
            rows = [(0, [(note, "01")]), (8, [(note, "c0")])]
            frames = range(HELD_FROM_TICK * SAMPLES_PER_TICK, STEP - TONE_FFT, TONE_FFT // 4)
        else:
            # Four notes of one pitch in one voice, so that no note starts by
            # sliding from another pitch; the first one is not measured.
            rows = [(row, [(note, "c0")]) for row in range(0, 32, 8)]
            frames = [tick * SAMPLES_PER_TICK + SAMPLES_PER_TICK + j * TONE_FFT // 4 for tick in (64, 128, 192)
                      for j in range((BELL_RING_TICKS * SAMPLES_PER_TICK - TONE_FFT) // (TONE_FFT // 4))]
        wav = read_wav(renderer.render("tone", source.with_score(score(channel, rows), channel),
                                       ticks=STEP_TICKS)).mean(axis=1)
        floor = block_reset_sine(f0, STEP)
        held = range(HELD_FROM_TICK * SAMPLES_PER_TICK, STEP - TONE_FFT, TONE_FFT // 4)
        print(f"{name} inharmonic energy {inharmonic_db(wav, frames, f0, vibrato):.1f} dB "
              f"(a steady sine with the block-start slips: {inharmonic_db(floor, held, f0, 0.0):.1f} dB)")


def block_reset_sine(f0, length):
    """A pure sine of f0 as the synthesizer's oscillators advance it: the
    phase wraps by subtracting 1, but a phase that a block leaves above 1
    starts the next block at 0, which slips it by up to one step a block."""
    step, phase = f0 / RATE, 0.0
    out = np.empty(length)
    for start in range(0, length, SAMPLES_PER_TICK):
        if phase > 1.0:
            phase = 0.0
        n = min(SAMPLES_PER_TICK, length - start)
        phases = phase + step * np.arange(n + 1)
        out[start:start + n] = np.sin(2 * np.pi * (phases[:n] % 1.0))
        phase = phases[n] - np.floor(phases[n - 1])
    return out


def plots(folder, mix_path, log):
    subprocess.run(["sox", mix_path, "-n", "remix", "1,2", "spectrogram", "-x", "1300", "-y", "385", "-z", "90",
                    "-o", os.path.join(folder, "soundtrack_spectrogram.png")], check=True)
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    t, m, s = (np.array(v) for v in zip(*log))
    # ebur128 reports silence, and a short-term window not yet filled, as -120.7.
    m[m < SILENT_LUFS], s[s < SILENT_LUFS] = np.nan, np.nan
    fig, ax = plt.subplots(figsize=(13, 3.6), dpi=100)
    ax.plot(t, m, color="0.7", linewidth=0.6, label="momentary (400 ms)")
    ax.plot(t, s, color="C0", linewidth=1.4, label="short-term (3 s)")
    for step in range(0, END_STEP + 1, 2):
        ax.axvline(step * STEP / RATE, color="0.85", linewidth=0.5, zorder=0)
    for name, first, end in SECTIONS:
        ax.text((first + end) / 2 * STEP / RATE, -7.5, name, ha="center", fontsize=8, color="0.4")
    ax.set_xticks([step * STEP / RATE for step in range(0, END_STEP + 1, 4)])
    ax.set_xticklabels([f"{step}" for step in range(0, END_STEP + 1, 4)])
    ax.set_xlabel("order step (3.837 s each)")
    ax.set_ylabel("LUFS")
    ax.set_ylim(-40, -6)
    ax.set_xlim(0, (END_STEP + 1) * STEP / RATE)
    ax.legend(loc="lower center")
    fig.tight_layout()
    fig.savefig(os.path.join(folder, "soundtrack_loudness.png"))


if __name__ == "__main__":
    main()
