// The numbers of the ZIP format (APPNOTE 6.3) that both the writer and the reader speak: record
// signatures, the ZIP64 extra field's id and the all-ones markers that send a reader to it.
#pragma once

#include <cstdint>

namespace ordovan::deliverables::zip_format {

inline constexpr std::uint32_t kLocalHeaderSig = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSig = 0x02014b50;
inline constexpr std::uint32_t kEndOfCentralSig = 0x06054b50;
inline constexpr std::uint32_t kZip64EndSig = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
// A 16-bit header id in the extra field.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;
// A 16- or 32-bit field of all ones: the value is in the ZIP64 records.
inline constexpr std::uint32_t kMarker16 = 0xFFFF;
inline constexpr std::uint32_t kMarker32 = 0xFFFFFFFF;

}  // namespace ordovan::deliverables::zip_format
