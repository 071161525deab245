// Version 1.20 recordings. (Being written.)
#pragma once

#include "CxFileReader.h"

class CFileReaderV120 : public CxFileReader {
public:
    explicit CFileReaderV120(int ch) : CxFileReader(ch) {}
};
