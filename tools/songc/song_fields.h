// The named fields of the records the song source writes, for reading and
// writing it. The units' records describe their fields in
// music/unit_records.h (visitFields, with each field's name, size and
// range); the containers' few fields of their own are described here the
// same way. A visitor takes u8, u16, i8, real, flag, choice and slot (see
// unit_records.h) and note (a key). The text reader refuses any real value
// outside its field's range (docs/soundtrack.md lists them).
#pragma once

#include "music/unit_records.h"
#include "song_model.h"

namespace songc {

template <typename V>
void visitFields(LayerRecord& r, V& v) {
  v.u8("voices", r.polyphony, 1);
}

template <typename V>
void visitFields(VoiceRecord& r, V& v) {
  v.note("low", r.keyLow);
  v.note("high", r.keyHigh);
}

}  // namespace songc
