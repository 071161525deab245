// GPS payloads as text: the recorder's 53-byte form through the readers' conversion, the
// track export's point reading (both payload forms) and its files, and the map's position of a
// snapshot.
#include "FrameRecords.h"
#include "FuzzSupport.h"
#include "GpsConvert.h"
#include "GpsSnapshot.h"
#include "GpsTrack.h"
#include "TrackFormats.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so a read past the payload is seen.
    const std::vector<uint8_t> payload(data, data + size);
    const GpsRecord converted = ConvertGps(payload.data(), payload.size());
    (void)converted;
    TrackPoint point;
    (void)TrackPointOf(payload.data(), payload.size(), true, &point);
    (void)TrackPointOf(payload.data(), payload.size(), false, &point);
    if (TrackPointOfUnit(payload.data(), payload.size(), &point)) {
        // The payload's bytes stand for the vehicle name too, which may be any bytes.
        GpsTrack track;
        track.name.assign(payload.begin(), payload.end());
        track.segments = 1;
        track.points.push_back(point);
        for (TrackFormat f : {TrackFormat::Gpx, TrackFormat::Kml, TrackFormat::Csv})
            (void)TrackText(track, f);
    }
    const std::string escaped = XmlText(std::string(payload.begin(), payload.end()));
    if (escaped.find_first_of("<>") != std::string::npos)
        std::abort();
    const GpsSnapshot snapshot = MakeGpsSnapshot(payload.data(), payload.size());
    for (int kind : {int(kMapBaidu), int(kMapGoogle), int(kMapOsm), 7}) {
        MapPosition p;
        (void)MapPositionOf(snapshot, kind, &p);
    }
    (void)DegreesFromDegMin(snapshot.latitude);
    return 0;
}
