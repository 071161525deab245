// Head forms, GPS conversion and frame units.
#include "FrameRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks how raw bytes become the uniform structures that readers hand out: heads of four sizes,
// the GPS text payload and the unit that stores a head with its payload. The head goes through
// UnmapHead and MapHead and must survive the round trip, apart from time bits that the form has no
// room for.
TEST(HeadForms, EachFormMapsOntoTheUniformHeadAndBack)
{
    FrameHead h{kRecordMagic, kRecordMagic2, 0x13, 1, 0x1234, 0x0000000A12345678ull};
    for (HeadForm f : {HeadForm::Bytes20, HeadForm::Bytes22, HeadForm::Bytes24, HeadForm::Bytes18}) {
        // Sized for the largest form, 24 bytes.
        uint8_t raw[24];
        UnmapHead(f, h, raw);
        FrameHead back = MapHead(f, raw);
        EXPECT_TRUE(back.MagicsMatch());
        EXPECT_EQ(back.type, 0x13);
        EXPECT_EQ(back.keyFrame, 1);
        EXPECT_EQ(uint32_t(back.length), 0x1234u);
        // The 18-byte form keeps 32 bits of time.
        EXPECT_EQ(uint64_t(back.timestamp), f == HeadForm::Bytes18 ? 0x12345678ull : uint64_t(h.timestamp));
    }
}

// After eight magic bytes come a 32-bit time and a 32-bit length, low byte first, then type and
// key flag. The bytes 10 27 give 0x2710, which is 10000.
TEST(HeadForms, EighteenByteFieldsSitWhereTheFormSays)
{
    const uint8_t raw[18] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x10, 0x27, 0, 0,
                             0x05, 0, 0, 0, 0x01, 0x01};
    FrameHead h = MapHead(HeadForm::Bytes18, raw);
    EXPECT_EQ(uint64_t(h.timestamp), 10000u);
    EXPECT_EQ(uint32_t(h.length), 5u);
    EXPECT_EQ(h.type, 1);
    EXPECT_EQ(h.keyFrame, 1);
}

namespace {
// Builds the 53-byte GPS payload with each text at its fixed offset. Unused bytes stay zero, and
// no terminator is copied, so a text that fills its field runs straight into the next one. Texts
// must fit: latitude has 10 bytes, longitude 11, speed and direction 6 each.
std::string RawGps(const char* date, const char* time, char status, const char* lat, char ns, const char* lon,
                   char ew, const char* speed, const char* dir)
{
    std::string r(53, '\0');
    std::memcpy(&r[0], date, std::strlen(date));
    std::memcpy(&r[7], time, std::strlen(time));
    r[17] = status;
    std::memcpy(&r[18], lat, std::strlen(lat));
    r[28] = ns;
    std::memcpy(&r[29], lon, std::strlen(lon));
    r[40] = ew;
    std::memcpy(&r[41], speed, std::strlen(speed));
    std::memcpy(&r[47], dir, std::strlen(dir));
    return r;
}
} // namespace

TEST(GpsConversion, FieldsDateAndTime)
{
    // The date is day, month, year: 150316 becomes 15 March 2016. The fraction of the second is
    // dropped.
    std::string r = RawGps("150316", "235959.00", 'A', "2232.5000", 'N', "11403.0000", 'E', "12.34", "90.5");
    GpsRecord g = ConvertGps(reinterpret_cast<const uint8_t*>(r.data()), r.size());
    EXPECT_EQ(g.status, 'A');
    EXPECT_STREQ(g.latitude, "2232.5000");
    EXPECT_STREQ(g.longitude, "11403.0000");
    EXPECT_EQ(g.northSouth, 'N');
    EXPECT_EQ(g.eastWest, 'E');
    EXPECT_FLOAT_EQ(g.speed, 12.34f);
    EXPECT_FLOAT_EQ(g.direction, 90.5f);
    EXPECT_EQ(uint16_t(g.year), 2016);
    EXPECT_EQ(g.month, 3);
    EXPECT_EQ(g.day, 15);
    EXPECT_EQ(g.hour, 23);
    EXPECT_EQ(g.minute, 59);
    EXPECT_EQ(g.second, 59);
    EXPECT_EQ(g.reserved, 0);
}

TEST(GpsConversion, LongTextsAreCutAndShortPayloadsReadAsZero)
{
    // Both coordinates fill their fields completely; the result loses the last character to make
    // room for the terminator.
    std::string r = RawGps("010120", "000000", 1, "123456789X", 1, "1234567890Y", 1, "1", "2");
    GpsRecord g = ConvertGps(reinterpret_cast<const uint8_t*>(r.data()), r.size());
    EXPECT_STREQ(g.latitude, "123456789");
    EXPECT_STREQ(g.longitude, "1234567890");

    // Twenty bytes still cover the status at offset 17, but not the hemisphere letter at 28 or the
    // speed at 41.
    GpsRecord shortOne = ConvertGps(reinterpret_cast<const uint8_t*>(r.data()), 20);
    EXPECT_EQ(shortOne.status, 1);
    EXPECT_EQ(shortOne.northSouth, 0);
    EXPECT_EQ(float(shortOne.speed), 0.0f);
}

TEST(FrameUnit, HoldsAFullPayloadBehindItsHead)
{
    CxMemUnit* u = CxMemUnit::Create();
    ASSERT_NE(u, nullptr);
    std::memset(u->Payload(), 0xAB, kMaxPayload);
    // The unit's length counts head and payload together, and Held gives back the payload part.
    u->length = uint32_t(kFrameHeadSize + kMaxPayload);
    EXPECT_EQ(u->Held(), kMaxPayload);
    delete u;
}
