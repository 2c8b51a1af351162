// record_reader.h: a unit's record read from the song block.
//
//     readRecord(in, params);      // every field in block order
//
// The fields come as unit_records.h describes them; a flag keeps 0 or 1
// (FlagBytes says which bytes are on). Past the end of the block the
// stream yields 0 and marks itself failed, as for every other read.
#pragma once

#include <cstdint>
#include <string_view>

#include "music/synth_stream.h"
#include "music/unit_records.h"

class RecordReader {
 public:
  explicit RecordReader(SynthStream& in) : in_(in) {}

  void u8(std::string_view, std::uint8_t& f, long = 0, long = 255) { f = static_cast<std::uint8_t>(in_.readUInt(1)); }
  void u16(std::string_view, std::uint16_t& f, long = 0) { f = static_cast<std::uint16_t>(in_.readUInt(2)); }
  void i8(std::string_view, std::int8_t& f) { f = static_cast<std::int8_t>(in_.readUInt(1)); }
  void real(std::string_view, float& f, FieldRange) { f = in_.readFloat(); }
  void flag(std::string_view, std::uint8_t& f, FlagBytes on = FlagBytes::NonZero) {
    const std::uint32_t byte = in_.readUInt(1);
    f = on == FlagBytes::NonZero ? byte != 0 : byte == 1;
  }
  template <class Mode>
  void choice(std::string_view, Mode& f, ModeNames) {
    f = static_cast<Mode>(in_.readUInt(1));
  }
  void slot(std::string_view, ModulationSlot& f) {
    f.source = static_cast<std::uint8_t>(in_.readUInt(1));
    f.amount = in_.readFloat();
  }

 private:
  SynthStream& in_;
};

template <class Record>
void readRecord(SynthStream& in, Record& record) {
  RecordReader reader(in);
  visitFields(record, reader);
}
