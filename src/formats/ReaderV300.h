// Version 3.00 recordings. (Being written.)
#pragma once

#include "CxFileReader.h"

class CFileReaderV300 : public CxFileReader {
public:
    explicit CFileReaderV300(int ch) : CxFileReader(ch) {}
};
