// Version 5.00 to 6.00 recordings: all channels in one file. (Being written.)
#pragma once

#include "ReaderV4.h"

class CFileReaderV500 : public CFileReaderV400 {
public:
    explicit CFileReaderV500(int ch) : CFileReaderV400(ch) {}
};
class CFileReaderV501 : public CFileReaderV500 {
public:
    explicit CFileReaderV501(int ch) : CFileReaderV500(ch) {}
};
class CFileReaderV502 : public CFileReaderV501 {
public:
    explicit CFileReaderV502(int ch) : CFileReaderV501(ch) {}
};
class CFileReaderV503 : public CFileReaderV502 {
public:
    explicit CFileReaderV503(int ch) : CFileReaderV502(ch) {}
};
class CFileReaderV510 : public CFileReaderV502 {
public:
    explicit CFileReaderV510(int ch) : CFileReaderV502(ch) {}
};
class CFileReaderV600 : public CFileReaderV502 {
public:
    explicit CFileReaderV600(int ch) : CFileReaderV502(ch) {}
};
