// The probing order of the reader classes: newest first. Each class accepts only its own
// version word, so at most one accepts a file.
#include "CxFileReader.h"
#include "ReaderV120.h"
#include "ReaderV300.h"
#include "ReaderV4.h"
#include "ReaderV5.h"
#include "ReaderV7.h"

#include <new>

namespace {
struct ReaderClass {
    const char* name;
    CxFileReader* (*make)(int channel);
};

// Gives each reader class the same plain function type, so the table can hold it as a pointer.
// When memory runs out, nothrow yields null and CreateFileReader goes on to the next entry.
template <typename T> CxFileReader* Make(int channel) { return new (std::nothrow) T(channel); }

const ReaderClass kReaderClasses[] = {
    {"V800", Make<CFileReaderV800>}, {"V700", Make<CFileReaderV700>}, {"V600", Make<CFileReaderV600>},
    {"V510", Make<CFileReaderV510>}, {"V503", Make<CFileReaderV503>}, {"V502", Make<CFileReaderV502>},
    {"V501", Make<CFileReaderV501>}, {"V500", Make<CFileReaderV500>}, {"V402", Make<CFileReaderV402>},
    {"V401", Make<CFileReaderV401>}, {"V400", Make<CFileReaderV400>}, {"V300", Make<CFileReaderV300>},
    {"V120", Make<CFileReaderV120>},
};
} // namespace

CxFileReader* CreateFileReader(int writable, const std::string& path, int channel, const char** className)
{
    for (const ReaderClass& c : kReaderClasses) {
        // Declared outside the try block so that the delete below still reaches a reader whose
        // Open threw; deleting null is harmless.
        CxFileReader* reader = nullptr;
        try {
            reader = c.make(channel);
            if (reader && reader->Open(path, writable)) {
                if (className)
                    *className = c.name;
                // Ownership passes to the caller here, while the name handed out is a string
                // literal and must not be freed.
                return reader;
            }
        } catch (...) {
        }
        delete reader;
    }
    return nullptr;
}
