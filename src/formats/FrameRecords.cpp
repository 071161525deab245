#include "FrameRecords.h"

#include <cstdlib>
#include <cstring>
#include <new>

CxMemUnit::CxMemUnit() = default;

CxMemUnit::~CxMemUnit()
{
    std::free(buffer);
}

CxMemUnit* CxMemUnit::Create()
{
    auto* unit = new (std::nothrow) CxMemUnit;
    if (!unit)
        return nullptr;
    // malloc of this size maps fresh pages lazily; nothing is written until a payload arrives.
    unit->buffer = static_cast<uint8_t*>(std::malloc(kUnitAllocation));
    if (!unit->buffer) {
        delete unit;
        return nullptr;
    }
    return unit;
}

FrameHead MapHead(HeadForm form, const uint8_t* raw)
{
    FrameHead h{};
    h.magic = LoadLe<uint32_t>(raw);
    h.magic2 = LoadLe<uint32_t>(raw + 4);
    switch (form) {
    case HeadForm::Bytes20:
        h.type = raw[8];
        h.keyFrame = raw[9];
        h.length = LoadLe<uint16_t>(raw + 10);
        h.timestamp = LoadLe<uint64_t>(raw + 12);
        break;
    case HeadForm::Bytes22:
        std::memcpy(&h, raw, sizeof h);
        break;
    case HeadForm::Bytes24:
        h.type = raw[8];
        h.keyFrame = raw[9];
        h.length = LoadLe<uint32_t>(raw + 12);
        h.timestamp = LoadLe<uint64_t>(raw + 16);
        break;
    case HeadForm::Bytes18:
        h.timestamp = LoadLe<uint32_t>(raw + 8);
        h.length = LoadLe<uint32_t>(raw + 12);
        h.type = raw[16];
        h.keyFrame = raw[17];
        break;
    }
    return h;
}

void UnmapHead(HeadForm form, const FrameHead& h, uint8_t* raw)
{
    std::memset(raw, 0, HeadFormSize(form));
    StoreLe<uint32_t>(raw, h.magic);
    StoreLe<uint32_t>(raw + 4, h.magic2);
    switch (form) {
    case HeadForm::Bytes20:
        raw[8] = h.type;
        raw[9] = h.keyFrame;
        StoreLe<uint16_t>(raw + 10, uint16_t(h.length));
        StoreLe<uint64_t>(raw + 12, h.timestamp);
        break;
    case HeadForm::Bytes22:
        std::memcpy(raw, &h, sizeof h);
        break;
    case HeadForm::Bytes24:
        raw[8] = h.type;
        raw[9] = h.keyFrame;
        StoreLe<uint32_t>(raw + 12, h.length);
        StoreLe<uint64_t>(raw + 16, h.timestamp);
        break;
    case HeadForm::Bytes18:
        StoreLe<uint32_t>(raw + 8, uint32_t(h.timestamp));
        StoreLe<uint32_t>(raw + 12, h.length);
        raw[16] = h.type;
        raw[17] = h.keyFrame;
        break;
    }
}

namespace {
// Copies the text of a fixed field up to its zero byte, at most maxChars characters.
void CopyText(char* dst, const uint8_t* src, size_t fieldSize, size_t maxChars)
{
    size_t n = 0;
    while (n < maxChars && n < fieldSize && src[n] != 0) {
        dst[n] = char(src[n]);
        ++n;
    }
    dst[n] = 0;
}

// The leading digits of a field as an integer (stops at the first non-digit or the field's end).
long LeadingInteger(const uint8_t* p, size_t fieldSize)
{
    long v = 0;
    size_t i = 0;
    while (i < fieldSize && (p[i] == ' ' || p[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < fieldSize && (p[i] == '-' || p[i] == '+'))
        neg = p[i++] == '-';
    for (; i < fieldSize && p[i] >= '0' && p[i] <= '9'; ++i)
        v = v * 10 + (p[i] - '0');
    return neg ? -v : v;
}

// A decimal number read as strtod would, from a field that may lack its terminator.
float FieldNumber(const uint8_t* p, size_t fieldSize)
{
    char text[16] = {};
    size_t n = fieldSize < sizeof text - 1 ? fieldSize : sizeof text - 1;
    for (size_t i = 0; i < n && p[i]; ++i)
        text[i] = char(p[i]);
    return float(std::strtod(text, nullptr));
}
} // namespace

GpsRecord ConvertGps(const uint8_t* raw, size_t rawLength)
{
    // Fields past the end of a short payload read as zero bytes.
    uint8_t r[kRawGpsSize] = {};
    if (raw && rawLength)
        std::memcpy(r, raw, rawLength < kRawGpsSize ? rawLength : kRawGpsSize);

    GpsRecord g{};
    g.status = r[17];
    g.northSouth = r[28];
    g.eastWest = r[40];
    CopyText(g.latitude, r + 18, 10, 9);
    CopyText(g.longitude, r + 29, 11, 10);
    g.speed = FieldNumber(r + 41, 6);
    g.direction = FieldNumber(r + 47, 6);
    long d = LeadingInteger(r + 0, 7);
    g.year = uint16_t(2000 + d % 100);
    g.month = uint8_t((d / 100) % 100);
    g.day = uint8_t(d / 10000);
    long t = LeadingInteger(r + 7, 10);
    g.hour = uint8_t(t / 10000);
    g.minute = uint8_t((t / 100) % 100);
    g.second = uint8_t(t % 100);
    return g;
}
