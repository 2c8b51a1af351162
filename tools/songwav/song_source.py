"""Reads a song source as far as the measurements need it, and writes
variants of it for ormel-songwav.

    source = SongSource.read("content/ormel.song")
    source.stem(3)                 # the same song with every other mixer volume at 0
    source.with_score(lines, 3)    # its instruments and buses, instrument 3 alone,
                                   # and the track and pattern lines given
    source.note_ons(channel)       # [(tick, note)] the sequencer plays and a layer hears

The sequencer walk follows the player: an order step every 256 ticks
(stepunits x 16), rows every `speed` ticks (command ff changes it), a
column's note is the pattern note plus the entry's transpose in 16 bits,
and a layer answers only the notes inside its key range.
"""

import re

NOTE_NAMES = {"C-": 0, "C#": 1, "D-": 2, "D#": 3, "E-": 4, "F-": 5, "F#": 6,
              "G-": 7, "G#": 8, "A-": 9, "A#": 10, "B-": 11}
NOTE_OFF = 255
SET_SPEED = 0xFF
# The synthesizer renders instruments 0 to 5 only.
RENDERED_INSTRUMENTS = 6
# C-1 is note 6, so C-0 is note -6.
C0_NOTE = -6


def strip_comment(line):
    """The line without its comment: a word that starts with '#'."""
    match = re.search(r"(^|\s)#", line)
    return line[:match.start()] if match else line


def parse_note(text):
    if text == "...":
        return 0
    if text == "===":
        return NOTE_OFF
    if text.isdigit():
        return int(text)
    return C0_NOTE + 12 * int(text[2]) + NOTE_NAMES[text[:2]]


def parse_byte(text):
    return 0 if text == ".." else int(text, 16)


def fields(words):
    return dict(word.split("=", 1) for word in words if "=" in word)


class SongSource:
    def __init__(self, text):
        self.lines = text.splitlines()
        self.speed = 6
        self.step_ticks = 256
        self.key_ranges = {}   # instrument -> [(low, high)] per layer
        self.tracks = {}       # channel -> {step: (pattern or None, transpose)}
        self.track_lengths = {}
        self.patterns = {}     # number -> (rows, {row: [(note, vel, cmd, val)]})
        self.score_start = len(self.lines)  # first track or pattern line
        self._parse()

    @classmethod
    def read(cls, path):
        with open(path, encoding="utf-8") as f:
            return cls(f.read())

    def _parse(self):
        instrument = None
        track = pattern = None
        for index, raw in enumerate(self.lines):
            words = strip_comment(raw).split()
            if not words:
                continue
            key = words[0]
            if key == "song":
                f = fields(words[1:])
                self.speed = int(f.get("speed", 6))
                self.step_ticks = 16 * int(f.get("stepunits", 16))
            elif key == "instrument":
                instrument = int(words[1])
                self.key_ranges[instrument] = []
            elif key == "layer":
                self.key_ranges[instrument].append((0, 255))
            elif key == "keys":
                f = fields(words[1:])
                self.key_ranges[instrument][-1] = (int(f.get("low", 0)), int(f.get("high", 255)))
            elif key == "track":
                self.score_start = min(self.score_start, index)
                track, pattern = int(words[1]), None
                self.tracks[track] = {}
                self.track_lengths[track] = int(fields(words[2:]).get("length", 0))
            elif key == "pattern":
                self.score_start = min(self.score_start, index)
                pattern, track = int(words[1]), None
                self.patterns[pattern] = (int(fields(words[2:]).get("rows", 64)), {})
            elif key.isdigit() and track is not None:
                number = None if words[1] == "-" else int(words[1])
                self.tracks[track][int(key)] = (number, int(words[2]))
            elif key.isdigit() and pattern is not None:
                cells = []
                for cell in " ".join(words[1:]).split("|"):
                    parts = cell.split()
                    if not parts:
                        cells.append((0, 0, 0, 0))
                        continue
                    cells.append((parse_note(parts[0]), parse_byte(parts[1]),
                                  parse_byte(parts[2]), parse_byte(parts[3])))
                self.patterns[pattern][1][int(key)] = cells
            elif key in ("mixer", "bus", "instrument") and self.score_start < index:
                raise ValueError(f"line {index + 1}: the measurements expect the score after the sound")

    def heard(self, instrument, note):
        ranges = self.key_ranges.get(instrument, [(0, 255)])
        return any(low <= note <= high for low, high in ranges)

    def note_ons(self, channel, ticks=None):
        """(tick, note) of every note-on of the channel that a layer hears."""
        order = self.tracks.get(channel, {})
        length = self.track_lengths.get(channel, 0)
        ticks = ticks if ticks is not None else (max(order, default=0) + 1) * self.step_ticks
        rows = cells = None
        transpose = countdown = row = speed = 0
        out = []
        for tick in range(ticks):
            if tick % self.step_ticks == 0:
                step = tick // self.step_ticks
                if step < length and step in order and order[step][0] is not None:
                    rows, cells = self.patterns[order[step][0]]
                    transpose, countdown, row, speed = order[step][1], 0, 0, self.speed
            if rows is None:
                continue
            if countdown > 0:
                countdown -= 1
                continue
            if row < rows:
                for note, _vel, cmd, val in cells.get(row, []):
                    if note and note != NOTE_OFF:
                        played = (transpose + note) & 0xFFFF
                        if self.heard(channel, played):
                            out.append((tick, played))
                    if cmd == SET_SPEED:
                        speed = val
                countdown, row = speed - 1, row + 1
        return out

    def _mixer(self, keep, solo):
        """The mixer lines with every instrument but `keep` at volume 0; with
        `solo` the kept one is also centred at volume 1 without sends."""
        lines, listed = [], set()
        for raw in self.lines[:self.score_start]:
            words = strip_comment(raw).split()
            if words[:1] != ["mixer"]:
                lines.append(raw)
                continue
            number = int(words[1])
            f = fields(words[2:])
            if number != keep:
                f["volume"] = "0"
            elif solo:
                f = {"volume": "1"}
            lines.append(f"mixer {number} " + " ".join(f"{k}={v}" for k, v in f.items()))
            listed.add(number)
        # An instrument without a mixer line plays at volume 1.
        lines += [f"mixer {n} volume=0" for n in range(RENDERED_INSTRUMENTS) if n not in listed and n != keep]
        return lines

    def stem(self, instrument):
        """The song with only `instrument` audible, buses included."""
        return "\n".join(self._mixer(instrument, False) + self.lines[self.score_start:]) + "\n"

    def with_score(self, score, solo):
        """This song's sound with `score` (track and pattern lines) in place of
        its own, `solo` alone at volume 1, centred and dry."""
        return "\n".join(self._mixer(solo, True) + score) + "\n"
