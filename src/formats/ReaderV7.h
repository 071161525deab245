// Version 7.00 and 8.00 recordings: one file per channel. (Being written.)
#pragma once

#include "ReaderV4.h"

class CFileReaderV700 : public CFileReaderV402 {
public:
    explicit CFileReaderV700(int ch) : CFileReaderV402(ch) {}
};
class CFileReaderV800 : public CFileReaderV700 {
public:
    explicit CFileReaderV800(int ch) : CFileReaderV700(ch) {}
};
