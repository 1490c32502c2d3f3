/*
 * Reads a picture's format and size from its leading bytes without decoding pixels, trying PNG
 * first and then JPEG. Kind stays Unknown and the size 0x0 until all checks of a format pass, so a
 * truncated or foreign file never yields a partial result.
 */
#include "engine/core/PictureHeader.h"

namespace tilvo::engine {

namespace {

// These helpers check no bounds; callers must first make sure that the bytes exist.
std::uint32_t Byte(std::string_view bytes, std::size_t at) { return static_cast<unsigned char>(bytes[at]); }
std::uint32_t BigEndian16(std::string_view bytes, std::size_t at) { return Byte(bytes, at) << 8 | Byte(bytes, at + 1); }
std::uint32_t BigEndian32(std::string_view bytes, std::size_t at) { return BigEndian16(bytes, at) << 16 | BigEndian16(bytes, at + 2); }

PictureHeader ReadPng(std::string_view bytes) {
    static constexpr std::string_view Signature("\x89PNG\r\n\x1a\n", 8);
    PictureHeader header;
    // The width fills bytes 16 to 19 and the height 20 to 23, so 24 bytes are enough.
    if (bytes.size() < 24 || bytes.substr(0, 8) != Signature || bytes.substr(12, 4) != "IHDR") return header;
    header.Kind = PictureHeader::Format::Png;
    header.Width = BigEndian32(bytes, 16);
    header.Height = BigEndian32(bytes, 20);
    return header;
}

// Walks the segments up to the first frame header (SOFn); the decoder takes its size from there
// and refuses a second one.
PictureHeader ReadJpeg(std::string_view bytes) {
    PictureHeader header;
    if (bytes.size() < 4 || Byte(bytes, 0) != 0xFF || Byte(bytes, 1) != 0xD8) return header;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (Byte(bytes, at) != 0xFF) return header;
        const std::uint32_t marker = Byte(bytes, at + 1);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length follows
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return header;  // the end or a scan before any frame header
        const std::uint32_t length = BigEndian16(bytes, at + 2);
        if (length < 2) return header;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The length covers itself (2), the precision (1), the height (2) and the width (2),
            // hence at least 7.
            if (length < 7 || at + 9 > bytes.size()) return header;
            header.Kind = PictureHeader::Format::Jpeg;
            header.Height = BigEndian16(bytes, at + 5);  // 0: set later by a DNL segment, which is refused as 0
            header.Width = BigEndian16(bytes, at + 7);
            return header;
        }
        // The length counts its own two bytes but not the marker's: a length of 16 moves 18 bytes
        // on.
        at += 2 + length;
    }
    return header;
}

}  // namespace

PictureHeader PictureHeader::Read(std::string_view bytes) {
    PictureHeader png = ReadPng(bytes);
    return png.Kind != Format::Unknown ? png : ReadJpeg(bytes);
}

std::string PictureHeader::Beyond(const PictureLimits& limits) const {
    const std::string size = "picture of " + std::to_string(Width) + "x" + std::to_string(Height);
    if (Width <= 0 || Height <= 0 || Width > limits.MaxSide || Height > limits.MaxSide)
        return size + " beyond " + std::to_string(limits.MaxSide) + " pixels";
    // The side check comes first and keeps this product from overflowing. With the default limits
    // 2048x1025 passes it but fails here, 2099200 being more than 2097152.
    if (Width * Height > limits.MaxPixels) return size + " beyond " + std::to_string(limits.MaxPixels) + " pixels in all";
    return {};
}

}  // namespace tilvo::engine
