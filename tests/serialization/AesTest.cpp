/*
 * Seals byte buffers with Aes::Encrypt and opens them again with the right key, a wrong key or a
 * damaged length, checking both the bytes and the exact error texts. A sealed buffer is a 16-byte
 * vector followed by padded ciphertext, and the size checks and the hand-made inputs rest on that
 * layout. First and Second are the two keys shared by the tests. One test also passes wrongly
 * opened bytes to the record reader, as padding alone does not catch every wrong key.
 */
#include "TestRecords.h"

#include "engine/serialization/Aes.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"

#include "BuildSettings.h"

#include <gtest/gtest.h>

using namespace tilvo::engine;
using namespace tilvo::test;

namespace {

// Takes the value without checking for an error, so it is only for hex known to parse; malformed
// keys go through AesKey::FromHex directly.
AesKey Key(std::string_view hex) { return AesKey::FromHex(hex).Value(); }
const AesKey First = Key("009e604a6e419cd6a010ed980eea3d8a");
const AesKey Second = Key("FFEEDDCCBBAA99887766554433221100");

}  // namespace

TEST(Aes, RoundTripOfEveryLengthAroundABlock) {
    for (const std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> plain(size);
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 7);
        const auto sealed = Aes::Encrypt(plain, First);
        ASSERT_TRUE(sealed) << sealed.Error();
        // IV, then PKCS#7 always adds 1 to 16 bytes: a positive multiple of 16.
        EXPECT_EQ(sealed.Value().size(), 16 + (size / 16 + 1) * 16);
        const auto opened = Aes::Decrypt(sealed.Value(), First);
        ASSERT_TRUE(opened) << opened.Error();
        EXPECT_EQ(opened.Value(), plain);
    }
}

TEST(Aes, EveryWriteDrawsAFreshVector) {
    const std::vector<std::uint8_t> plain(40, 0x5A);
    const auto a = Aes::Encrypt(plain, First);
    const auto b = Aes::Encrypt(plain, First);
    ASSERT_TRUE(a && b);
    // The first 16 bytes are the vector. Comparing them separately shows that the vector itself
    // differs, not just the ciphertext after it.
    EXPECT_NE(std::vector(a.Value().begin(), a.Value().begin() + 16), std::vector(b.Value().begin(), b.Value().begin() + 16));
    EXPECT_NE(a.Value(), b.Value());
}

TEST(Aes, AnotherKeyNeverYieldsTheSave) {
    const auto stream = NrbfRecordWriter::Write(*MakeTestTree(8, 2));
    // Each round draws a new vector and so new ciphertext, which gives the wrong key 20 different
    // chances to hit valid padding.
    for (int i = 0; i < 20; ++i) {
        const auto sealed = Aes::Encrypt(stream, First);
        ASSERT_TRUE(sealed);
        const auto opened = Aes::Decrypt(sealed.Value(), Second);
        // Bad padding is the usual outcome; the rare garbage that passes it is no stream.
        if (opened) {
            EXPECT_FALSE(NrbfRecordReader::Read<TestRoot>(opened.Value()));
        } else {
            EXPECT_EQ(opened.Error(), "decryption failed: wrong key or damaged file (bad padding)");
        }
    }
}

TEST(Aes, AnotherKeyFailsOnThePadding) {
    // "tilvo" sealed under First with a zero vector; under Second its last byte reads 0x4f, no padding.
    const std::vector<std::uint8_t> sealed{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0x8f, 0xae, 0x37, 0x65, 0x50, 0xb2, 0xce, 0x90, 0xcd, 0x66, 0x3a, 0x0e, 0x35, 0xa5, 0x48, 0x69};
    // The fixed bytes make the outcome the same on every run, unlike the random vectors above.
    // Opening them with the right key first proves that the sample is sound, so the later failure
    // is down to the key.
    const auto right = Aes::Decrypt(sealed, First);
    ASSERT_TRUE(right) << right.Error();
    EXPECT_EQ(std::string(right.Value().begin(), right.Value().end()), "tilvo");
    const auto wrong = Aes::Decrypt(sealed, Second);
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.Error(), "decryption failed: wrong key or damaged file (bad padding)");
}

TEST(Aes, ShortOrRaggedInputFails) {
    struct Case {
        std::size_t size;
        const char* error;
    };
    // Below 16 bytes the vector is incomplete. At 16 it is whole but no ciphertext follows; 17 and
    // 47 leave 1 and 31 bytes, neither a multiple of 16.
    for (const Case c : {Case{0, "file is shorter than the 16-byte initialisation vector"},
                         Case{15, "file is shorter than the 16-byte initialisation vector"},
                         Case{16, "ciphertext is not a positive multiple of 16 bytes"},
                         Case{17, "ciphertext is not a positive multiple of 16 bytes"},
                         Case{47, "ciphertext is not a positive multiple of 16 bytes"}}) {
        SCOPED_TRACE(c.size);
        const auto opened = Aes::Decrypt(std::vector<std::uint8_t>(c.size, 1), First);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.Error(), c.error);
    }
}

TEST(AesKey, ParsesExactly32HexDigitsAndNeverQuotesThem) {
    // Upper and lower case digits must give the same key.
    EXPECT_EQ(Key("000102030405060708090A0B0C0D0E0F"), First);
    EXPECT_EQ(AesKey::BuildDefault(), Key(tilvo::build::SaveKeyHex));
    // Three have the wrong length (0, 4 and 34 digits); the last has 32 characters, but one is no
    // hex digit.
    for (const char* bad : {"", "0001", "009e604a6e419cd6a010ed980eea3d8a00", "g00102030405060708090a0b0c0d0e0f"}) {
        const auto key = AesKey::FromHex(bad);
        ASSERT_FALSE(key) << bad;
        // Comparing the whole message shows that no part of the rejected text is repeated in it.
        EXPECT_EQ(key.Error(), "a save key is 32 hex digits");
    }
}
