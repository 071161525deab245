// The commands of vidorra-cli. Each lives in its own source file and takes the values of its
// command line, already checked by the parser (CommandLine.cpp defines the options and their
// forms); it returns the process exit code.
//
// To give a command a new option: a field in its options below, one line in its Define…
// function in CommandLine.cpp, and the command reads the field.
#pragma once

#include <string>
#include <vector>

struct InfoOptions {
    std::string file;
    int channel = 0;
};

struct FramesOptions {
    std::string file;
    int channel = 0;
    int seek = -1;            // -1: not given
    int step = 0;             // 0, 1 or -1
    bool shared = false;
    long long limit = -1;     // -1: every unit
};

struct ScanOptions {
    std::string folder;
    std::string date;         // YYYY-MM-DD; empty: all time
    std::string from, to;     // HH:MM or HH:MM:SS; empty: not given
    bool details = false;
};

struct RepairOptions {
    std::vector<std::string> files;
};

struct SnapshotOptions {
    std::string file;
    int channel = 0;
    int second = 0;
    std::string out;
};

struct AudioOptions {
    std::string file;
    int channel = 0;
    std::string out;
};

struct LangOptions {
    std::string file, form, key;
    std::string fallback;
    bool hasFallback = false;
};

struct ExportOptions {
    std::string folder;
    std::string date;         // YYYY-MM-DD
    std::string from, to;     // HH:MM:SS
    std::string out;
    std::string format = "avi";
    bool subtitles = false;
    bool overlay = false;     // MP4 / MKV: the facts burned into the pictures
    bool mosaic = false;      // MP4 / MKV: every channel tiled into one file
};

struct GpsOptions {
    std::string source;       // a recording file or a folder
    std::string date;         // YYYY-MM-DD; empty: every day
    std::string from, to;     // HH:MM:SS; empty: not given
    std::string format;
    std::string out;          // "-": standard output
};

int CmdInfo(const InfoOptions& o);
int CmdFrames(const FramesOptions& o);
int CmdScan(const ScanOptions& o);
int CmdRepair(const RepairOptions& o);
int CmdSnapshot(const SnapshotOptions& o);
int CmdAudio(const AudioOptions& o);
int CmdLang(const LangOptions& o);
int CmdExport(const ExportOptions& o);
int CmdGps(const GpsOptions& o);

// A build without FFmpeg asked for `what`, which needs it: says so on stderr, gives 1.
int RefuseWithoutFfmpeg(const char* what);
