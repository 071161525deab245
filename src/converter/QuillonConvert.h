// Converts one recording of the older formats (100-byte header, 20-byte record heads) into one
// AVI file: video records become the video stream unchanged, audio records (less their 4-byte
// frame head) the audio stream.
#pragma once

#include "AviFileWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>

enum class ConvertStatus {
    Ok,
    InputNotOpened,      // the input cannot be opened
    InputTooShort,       // fewer bytes than the 100-byte header
    SameFile,            // the output names the input itself
    OutputNotOpened,     // the output cannot be created
    InputReadFailed,     // a read error part way through the input
    OutputWriteFailed,   // a write to the output failed
    OutputTooLarge,      // the output reached the size an AVI file can address
    NoVideo,             // no video record was found; no output file is left
};

struct ConvertResult {
    ConvertStatus status = ConvertStatus::Ok;
    std::string message;          // which file and why, ready to show; empty on success
    std::string file;             // the file the failure concerns, UTF-8 (message without its words)
    std::string reason;           // why, as the system or the scan says it
    uint32_t videoChunks = 0;
    uint32_t audioChunks = 0;
    bool lastRecordCut = false;   // the input ended inside a record; its bytes were written as they are

    bool Ok() const { return status == ConvertStatus::Ok; }
};

constexpr size_t kQuillonHeaderSize = 100;
constexpr size_t kQuillonRecordHeadSize = 20;

// sizeLimit: the largest output file allowed (tests lower it).
ConvertResult ConvertRecording(const std::filesystem::path& input, const std::filesystem::path& output,
                               uint64_t sizeLimit = AviFileWriter::kMaxFileSize);
