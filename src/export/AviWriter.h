// The AVI writer of the export: one RIFF AVI file per record, written from coded video
// frames (passed through unchanged) and 16-bit PCM blocks. Chunks go to the file as they
// arrive; the "idx1" index is kept in memory and written at close, after which the 2048-byte
// header area reserved at the start of the file is filled in.
//
// A C-style module: the calls return 0 or -1 (open: null) and leave a code in AVI_last_error.
#pragma once

#include <cstdint>
#include <cstdio>

// Files never grow past this many bytes, so every offset and size fits a signed 32-bit field.
constexpr int64_t kAviSizeLimit = 2000000000;
// Bytes reserved at the start of the file for the header; the first chunk goes right after.
constexpr int kAviHeaderBytes = 2048;

struct AVI_output {
    std::FILE* file;
    int width;
    int height;
    double fps;
    char fourcc[5];
    int video_frames;
    int audio_format;
    int audio_channels;      // 0 = no audio stream
    int audio_rate;
    int audio_bits;
    int audio_bytes;
    int pos;                 // where the next chunk goes
    int index_count;
    int index_capacity;
    uint8_t* index;          // 16-byte "idx1" entries, as written
    int64_t size_limit;      // kAviSizeLimit; tests lower it to reach the limit with small files
};

// Codes of AVI_last_error.
enum : int {
    AVI_ERR_NONE = 0,
    AVI_ERR_SIZELIMIT = 1,
    AVI_ERR_OPEN = 2,
    AVI_ERR_WRITE = 4,
    AVI_ERR_WRITE_INDEX = 5,
    AVI_ERR_CLOSE = 6,
    AVI_ERR_NO_MEM = 8,
};

// The code of the calling thread's last failing call (each export thread reads its own).
extern thread_local int AVI_last_error;
// The text of a code ("AVI writer - ..."); an unknown code gives the text of 0.
const char* AVI_error_text(int code);
// The system's reason for the last failed open, write or close of this thread (UTF-8), or "".
const char* AVI_system_reason();

// Creates or truncates the file and reserves the header area; null on failure.
AVI_output* AVI_open_output(const char* path);
void AVI_describe_video(AVI_output* out, int width, int height, double fps, const char* fourcc);
void AVI_describe_audio(AVI_output* out, int format, int channels, int rate, int bits);

// One "00db" chunk. Only a frame that is a key frame is marked as one in the index, so that
// players seek to pictures they can decode from.
int AVI_put_video_frame(AVI_output* out, const uint8_t* data, uint32_t length, bool keyFrame);
// One "01wb" chunk of PCM.
int AVI_put_audio_data(AVI_output* out, const uint8_t* data, uint32_t length);

// Appends the index and writes the header; the file stays open. After a failed write the
// chunks that did not reach the file whole are dropped (and, on a full disk, the last ones
// make room for the index), so that header and index describe exactly what the file holds.
int AVI_close_output_file(AVI_output* out);
// Closes the file (through AVI_close_output_file) and frees the record. -1 when anything of
// the closing failed, the file then being incomplete. `videoFrames`, when given, receives the
// pictures the closed file holds.
int AVI_release_output(AVI_output* out, int* videoFrames = nullptr);

// The chunk and index steps of the put calls.
int AVI_append_chunk(AVI_output* out, const char* code, const uint8_t* data, uint32_t length);
int AVI_append_index_entry(AVI_output* out, const char* code, uint32_t flags, uint32_t offset, uint32_t length);
