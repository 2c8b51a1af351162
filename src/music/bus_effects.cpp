#include "music/bus_effects.h"

#include <cmath>
#include <limits>

#include "music/record_reader.h"
#include "music/synth_stream.h"

// --- Delay ------------------------------------------------------------------

void Delay::load(SynthStream& in) {
  readRecord(in, params);
  for (DelaySide* side : {&params.left, &params.right}) {
    if (side->delay + side->distance >= kRingBlocks) {
      in.fail("a delay reaches further back than its 129 blocks");
      side->delay = side->distance = 0;
    }
  }
}

void Delay::setup(Ring& ring, const DelaySide& side) {
  ring.top = side.delay + side.distance;
  ring.write = ring.top;
  ring.read = side.distance;
  ring.feedback = 0;
}

void Delay::update() {
  setup(left_, params.left);
  setup(right_, params.right);
}

void Delay::resizeBlock(int n) {
  BusEffect::resizeBlock(n);
  for (Ring* ring : {&left_, &right_}) {
    ring->samples.assign(static_cast<std::size_t>(kRingBlocks) * static_cast<std::size_t>(n), 0.0f);
  }
}

namespace {
// One side's block: the read block takes its feedback, the input goes into
// the write block, the read block and the dry input go out. Each sample
// touches index i of each block only.
void delayBlock(float* read, const float* fed, float* write, const float* in, float* out, int n, float feedback,
                float wet, float dry) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    read[i] += fed[i] * feedback;
    write[i] = x;
    out[i] += read[i] * wet + dry * x;
  }
}

// The same when no two of the blocks are one (delay and distance not 0,
// output apart from input), which lets the compiler vectorize it.
void delayDistinctBlocks(float* __restrict read, const float* __restrict fed, float* __restrict write,
                         const float* __restrict in, float* __restrict out, int n, float feedback, float wet,
                         float dry) {
  for (int i = 0; i < n; ++i) {
    const float x = in[i];
    const float y = read[i] + fed[i] * feedback;
    read[i] = y;
    write[i] = x;
    out[i] += y * wet + dry * x;
  }
}
}  // namespace

void Delay::processSide(Ring& ring, const DelaySide& side, const float* in, float* out) {
  const int n = blockSize;
  float* base = ring.samples.data();
  float* read = base + static_cast<std::size_t>(ring.read) * n;
  float* fed = base + static_cast<std::size_t>(ring.feedback) * n;
  float* write = base + static_cast<std::size_t>(ring.write) * n;
  if (read != fed && read != write && fed != write && in != out) {
    delayDistinctBlocks(read, fed, write, in, out, n, side.feedback, side.wet, params.dry);
  } else {
    delayBlock(read, fed, write, in, out, n, side.feedback, side.wet, params.dry);
  }
  for (std::int32_t* index : {&ring.write, &ring.read, &ring.feedback}) {
    if (++*index > ring.top) *index = 0;
  }
}

void Delay::process(const float* inL, const float* inR, float* outL, float* outR) {
  processSide(left_, params.left, inL, outL);
  processSide(right_, params.right, inR, outR);
}

// --- Chorus -----------------------------------------------------------------

namespace {
float tri(float x) {
  const float fr = x - std::trunc(x);
  return fr < 0.5f ? 2.0f * fr : 1.0f - 2.0f * (fr - 0.5f);
}

// A tap position in whole samples, truncated toward zero like a cast, but
// defined for every float: a depth or rate far outside its range (or NaN)
// saturates to the int32 limits (NaN gives 0) instead of overflowing. The
// tap index is taken modulo the ring length afterwards, so any int32 reads
// inside the ring.
std::int32_t tapSamples(float x) {
  constexpr float kTwoTo31 = 2147483648.0f;
  if (x != x) return 0;
  if (x >= kTwoTo31) return std::numeric_limits<std::int32_t>::max();
  if (x < -kTwoTo31) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}
// The ring holds the last len samples at counter mod len. That position
// steps with the counter, back to 0 at the ring's end and where the 32-bit
// counter itself wraps to 0, so no division is needed per sample.
std::uint32_t nextPosition(std::uint32_t pos, std::uint32_t counter, std::uint32_t len) {
  if (counter == 0) return 0;
  return pos + 1 == len ? 0 : pos + 1;
}

// The ring position `tap` samples back, (counter - tap) mod len in 32-bit
// arithmetic. For a tap inside the ring and behind the counter neither
// subtraction wraps, so it is the current position less the tap, folded
// once; any other tap (the first samples of a song, a tap far outside the
// ring) takes the division and gives the same index.
std::uint32_t positionBehind(std::uint32_t pos, std::uint32_t counter, std::uint32_t tap, std::uint32_t len) {
  if (tap < len && tap < counter) return pos >= tap ? pos - tap : pos + len - tap;
  return (counter - tap) % len;
}
}  // namespace

void Chorus::load(SynthStream& in) { readRecord(in, params); }

void Chorus::resizeBlock(int n) {
  BusEffect::resizeBlock(n);
  ringLength_ = 2 * n;
  ringL_.assign(static_cast<std::size_t>(ringLength_), 0.0f);
  ringR_.assign(static_cast<std::size_t>(ringLength_), 0.0f);
}

void Chorus::process(const float* inL, const float* inR, float* outL, float* outR) {
  if (params.interpolate) {
    processInterpolating(inL, inR, outL, outR);
  } else {
    processPlain(inL, inR, outL, outR);
  }
}

void Chorus::processInterpolating(const float* inL, const float* inR, float* outL, float* outR) {
  const int n = blockSize;
  const float nf = static_cast<float>(n);
  const std::uint32_t len = static_cast<std::uint32_t>(ringLength_);
  const float sweep = static_cast<float>(n - 1) * params.depth;
  float tapL = sweep * tri(phase);
  const float endL = sweep * tri(phase + params.rate / 2.0f);
  float tapR = sweep * tri(phase + params.spread / 2.0f);
  const float endR = sweep * tri(phase + (params.spread + params.rate) / 2.0f);
  const float dL = (endL - tapL) / nf, dR = (endR - tapR) / nf;
  const float phaseStep = params.rate / (2.0f * nf);
  const float fb = params.feedback, dry = params.dry;
  float* ringL = ringL_.data();
  float* ringR = ringR_.data();
  std::uint32_t pos = counter % len;
  for (int i = 0; i < n; ++i) {
    const float xl = inL[i], xr = inR[i];
    ++counter;
    pos = nextPosition(pos, counter, len);
    ringL[pos] = xl;
    ringR[pos] = xr;
    outL[i] += dry * xl;
    outR[i] += dry * xr;
    const std::int32_t ml = tapSamples(tapL), mr = tapSamples(tapR);
    const float fl = tapL - static_cast<float>(ml), fr = tapR - static_cast<float>(mr);
    const std::uint32_t tl = static_cast<std::uint32_t>(ml), tr = static_cast<std::uint32_t>(mr);
    const float yl = (1.0f - fl) * ringL[positionBehind(pos, counter, tl, len)] +
                     fl * ringL[positionBehind(pos, counter, tl + 1, len)];
    const float yr = (1.0f - fr) * ringR[positionBehind(pos, counter, tr, len)] +
                     fr * ringR[positionBehind(pos, counter, tr + 1, len)];
    outL[i] += yl;
    outR[i] += yr;
    if (fb != 0.0f) {
      ringL[pos] += yl * fb;
      ringR[pos] += yr * fb;
    }
    phase += phaseStep;
    tapL += dL;
    tapR += dR;
  }
}

void Chorus::processPlain(const float* inL, const float* inR, float* outL, float* outR) {
  // The nearest the plain tap comes to the sample being written.
  constexpr float kMinTap = 25.0f;
  const int n = blockSize;
  const std::uint32_t len = static_cast<std::uint32_t>(ringLength_);
  const float sweep = static_cast<float>(n - 26) * params.depth;
  const std::int32_t tapL = tapSamples(sweep * tri(phase) + kMinTap);
  const std::int32_t tapR = tapSamples(sweep * tri(phase + params.spread / 2.0f) + kMinTap);
  const float fb = params.feedback, dry = params.dry, wet = params.wet;
  const float phaseStep = params.rate / 2.0f;
  float* ringL = ringL_.data();
  float* ringR = ringR_.data();
  std::uint32_t pos = counter % len;
  for (int i = 0; i < n; ++i) {
    const float xl = inL[i], xr = inR[i];
    ++counter;
    pos = nextPosition(pos, counter, len);
    ringL[pos] = xl;
    ringR[pos] = xr;
    const std::uint32_t al = positionBehind(pos, counter, static_cast<std::uint32_t>(tapL), len);
    const std::uint32_t ar = positionBehind(pos, counter, static_cast<std::uint32_t>(tapR), len);
    outL[i] += dry * xl + wet * ringL[al];
    outR[i] += dry * xr + wet * ringR[ar];
    ringL[pos] += ringL[al] * fb;
    ringR[pos] += ringR[ar] * fb;
    phase += phaseStep;
  }
}

std::unique_ptr<BusEffect> createBusEffect(int type) {
  switch (type) {
    case UnitDelay:
      return std::make_unique<Delay>();
    case UnitChorus:
      return std::make_unique<Chorus>();
    default:
      return nullptr;
  }
}
