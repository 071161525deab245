// Puts coded pictures, sound frames and GPS payloads on one time line as recording records.
#include "MediaSynth.h"
#include "SynthInternal.h"

#include <algorithm>

namespace media {
namespace {
// One text per thread, so a failure on one thread does not replace the reason another is about to
// read.
thread_local std::string lastError;
} // namespace

void SetLastError(std::string text) { lastError = std::move(text); }
std::string LastError() { return lastError; }

std::vector<fixture::Record> Interleave(const Mix& mix)
{
    struct Timed {
        uint64_t time;
        int rank;   // order at equal times: pictures by channel, then audio, then GPS
        fixture::Record record;
    };
    std::vector<Timed> all;
    const int audioRank = int(mix.video.size()), gpsRank = audioRank + 1;
    for (size_t c = 0; c < mix.video.size(); ++c) {
        const ChannelVideo& v = mix.video[c];
        // A channel left out here still uses up its rank, so the order of the others does not
        // change. The test also keeps the division by fps below from dividing by zero.
        if (!v.units || v.fps <= 0) continue;
        for (size_t i = 0; i < v.units->size(); ++i) {
            fixture::Record r;
            r.kind = kKindVideo;
            r.channel = v.channel;
            r.key = (*v.units)[i].key ? 1 : 0;
            // Multiplies before dividing, so rounding does not add up: at 30 fps pictures 1, 2 and
            // 3 fall 33, 66 and 100 ms after the start.
            r.time = mix.startMs + i * 1000 / uint64_t(v.fps);
            r.payload = (*v.units)[i].bytes;
            all.push_back(Timed{r.time, int(c), std::move(r)});
        }
    }
    if (mix.audio && mix.audioFrameMs > 0) {
        for (size_t j = 0; j < mix.audio->size(); ++j) {
            fixture::Record r;
            r.kind = kKindAudio;
            r.channel = mix.audioChannel;
            r.time = mix.startMs + j * uint64_t(mix.audioFrameMs);
            r.payload = (*mix.audio)[j];
            all.push_back(Timed{r.time, audioRank, std::move(r)});
        }
    }
    for (size_t k = 0; k < mix.gps.size(); ++k) {
        fixture::Record r;
        r.kind = kKindGps;
        r.channel = mix.gpsChannel;
        r.time = mix.startMs + k * 1000;
        r.payload = mix.gps[k];
        all.push_back(Timed{r.time, gpsRank, std::move(r)});
    }
    // Rank settles ties between streams. Stability matters where one stream repeats a time, as
    // pictures above 1000 fps do: they keep their coding order.
    std::stable_sort(all.begin(), all.end(), [](const Timed& a, const Timed& b) {
        return a.time != b.time ? a.time < b.time : a.rank < b.rank;
    });
    std::vector<fixture::Record> out;
    out.reserve(all.size());
    for (Timed& t : all) out.push_back(std::move(t.record));
    return out;
}

} // namespace media
