// Frame records as the readers hand them out: the uniform 22-byte head, the frame unit,
// the GPS record, the file information record, the alarm entry and the index entry;
// the four on-disk head forms and how each maps onto the uniform head.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr uint32_t kRecordMagic = 0x55667788u;
constexpr uint32_t kRecordMagic2 = 0x11223344u;
constexpr uint32_t kEndOfRecords = 0x88888888u;     // both magic words: end-of-records marker
constexpr uint32_t kFileMagic = 0x5AFACADAu;        // header magic of versions 4.00 and later (and 1.20, 3.00)
constexpr size_t kFrameHeadSize = 22;
constexpr size_t kUnitBufferSize = 512000;
// Payloads up to 512000 bytes are held whole; the allocation leaves room for the head in front.
constexpr size_t kMaxPayload = kUnitBufferSize;
constexpr size_t kUnitAllocation = kFrameHeadSize + kMaxPayload;

enum FrameKind : uint8_t { kKindVideo = 1, kKindAudio = 2, kKindGps = 4 };

#pragma pack(push, 1)
struct FrameHead {
    uint32_t magic;
    uint32_t magic2;
    uint8_t type;       // high nibble kind, low nibble channel
    uint8_t keyFrame;   // 1 = video key frame
    uint32_t length;    // payload length recorded in the file
    uint64_t timestamp; // milliseconds

    int Kind() const { return type >> 4; }
    int Channel() const { return type & 0x0F; }
    bool MagicsMatch() const { return magic == kRecordMagic && magic2 == kRecordMagic2; }
    bool IsEndMarker() const { return magic == kEndOfRecords && magic2 == kEndOfRecords; }
};

struct GpsRecord {
    uint8_t status;        // non-zero = valid fix (as recorded)
    char latitude[10];     // DDMM.MMMM
    uint8_t northSouth;    // 1 = south (as recorded)
    char longitude[11];    // DDDMM.MMMM
    uint8_t eastWest;      // 1 = west (as recorded)
    float speed;
    float direction;
    uint16_t year;
    uint8_t month;
    uint8_t day;
    uint8_t hour;
    uint8_t minute;
    uint8_t second;
    uint8_t reserved;
};

struct FileInfo {
    char name[20];
    uint32_t duration;
    uint32_t headerValue32;
    uint16_t frameRate;
    uint16_t reserved30;
    uint16_t width;
    uint16_t height;
    uint32_t audioFormat;
    uint8_t reserved40[8];
    uint32_t channelCount;
    uint8_t reserved52[4];
    uint32_t presentChannels;
    uint32_t largeAudioFrames;
    uint32_t videoCodec;
};

struct AlarmEntry {
    uint32_t start;   // ms from the start of the recording
    uint32_t end;     // ms from the start of the recording
    uint16_t seconds;
    uint16_t reserved;
};

struct IndexEntry {
    uint32_t time;
    uint32_t offset;
};
#pragma pack(pop)

static_assert(sizeof(FrameHead) == 22);
static_assert(sizeof(GpsRecord) == 40);
static_assert(sizeof(FileInfo) == 68);
static_assert(sizeof(AlarmEntry) == 12);
static_assert(sizeof(IndexEntry) == 8);

constexpr int kAlarmTableEntries = 3600;
constexpr size_t kRawGpsSize = 53;

// A frame unit: the uniform head followed by the payload (kUnitAllocation bytes reserved).
// The buffer is reserved, not touched: a small frame costs only the pages it fills.
class CxMemUnit {
public:
    CxMemUnit();
    virtual ~CxMemUnit();
    CxMemUnit(const CxMemUnit&) = delete;
    CxMemUnit& operator=(const CxMemUnit&) = delete;

    // A new unit with its buffer, or null when memory runs out.
    static CxMemUnit* Create();

    FrameHead* Head() { return reinterpret_cast<FrameHead*>(buffer); }
    const FrameHead* Head() const { return reinterpret_cast<const FrameHead*>(buffer); }
    uint8_t* Payload() { return buffer + kFrameHeadSize; }
    const uint8_t* Payload() const { return buffer + kFrameHeadSize; }
    // Payload bytes the buffer holds (length - 22).
    uint32_t Held() const { return length >= kFrameHeadSize ? length - uint32_t(kFrameHeadSize) : 0; }

    uint8_t* buffer = nullptr;
    uint32_t length = 0;
};

// On-disk head forms.
enum class HeadForm { Bytes20, Bytes22, Bytes24, Bytes18 };

constexpr size_t HeadFormSize(HeadForm f)
{
    switch (f) {
    case HeadForm::Bytes20: return 20;
    case HeadForm::Bytes22: return 22;
    case HeadForm::Bytes24: return 24;
    case HeadForm::Bytes18: return 18;
    }
    return 0;
}

// Little-endian fields of the on-disk forms, read and written without alignment.
template <typename T> T LoadLe(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> void StoreLe(uint8_t* p, T v) { std::memcpy(p, &v, sizeof v); }

// Maps raw head bytes (HeadFormSize(form) of them) onto the uniform head; `type` is copied
// unchanged (the readers of 1.20, 7.00 and 8.00 rewrite it).
FrameHead MapHead(HeadForm form, const uint8_t* raw);

// Writes the uniform head in the given on-disk form (the fixture writer's inverse of MapHead).
void UnmapHead(HeadForm form, const FrameHead& head, uint8_t* raw);

// Converts a raw GPS payload (rawLength bytes; fields beyond it read as zero) to a GpsRecord.
GpsRecord ConvertGps(const uint8_t* raw, size_t rawLength);
