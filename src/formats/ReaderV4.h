// Version 4.00, 4.01 and 4.02 recordings. (Being written.)
#pragma once

#include "CxFileReader.h"

class CFileReaderV400 : public CxFileReader {
public:
    explicit CFileReaderV400(int ch) : CxFileReader(ch) {}
};

class CFileReaderV401 : public CFileReaderV400 {
public:
    explicit CFileReaderV401(int ch) : CFileReaderV400(ch) {}
};

class CFileReaderV402 : public CFileReaderV400 {
public:
    explicit CFileReaderV402(int ch) : CFileReaderV400(ch) {}
};
