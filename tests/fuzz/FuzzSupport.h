// What the fuzz targets share: a scratch file per process for the targets that read files, and
// a reader that takes small numbers off the front of an input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A file of this process ("vidorra-fuzz-<pid>-<tag>" in /dev/shm, else in the temporary folder),
// removed again when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& tag);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
// Replaces the file's contents with `size` bytes; false when it cannot.
bool WriteWhole(const std::string& path, const uint8_t* data, size_t size);

// Takes bytes off the front of an input; past the end every value reads 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
    // Up to `n` bytes (fewer at the end); `*got` receives how many.
    const uint8_t* Take(size_t n, size_t* got)
    {
        const size_t left = m_size - m_at;
        *got = n < left ? n : left;
        const uint8_t* p = m_data + m_at;
        m_at += *got;
        return p;
    }
    size_t Left() const { return m_size - m_at; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Reads every byte of a range, so a sanitizer sees a range that is not all there.
inline unsigned Touch(const uint8_t* p, size_t n)
{
    unsigned sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += p[i];
    return sum;
}

} // namespace fuzz
