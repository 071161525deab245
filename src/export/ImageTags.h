// The facts of a snapshot written into its file: Exif (through Exiv2) in JPEG and PNG files,
// and in PNG files also as text chunks that image viewers list. GPS tags are written only for
// a valid fix; a BMP file has no place for them and stays as it is.
#pragma once

#include "ImageEncode.h"
#include "PictureFacts.h"

#include <cstdint>
#include <string>
#include <vector>

// Rewrites `bytes` (a whole coded picture of `kind`) with the facts. False, with `error` set and
// `bytes` unchanged, when the metadata cannot be written.
bool TagPicture(std::vector<uint8_t>* bytes, ImageKind kind, const PictureFacts& facts, std::string* error);

// Degrees as Exif's three rationals "D/1 M/1 S/10000" (of the absolute value).
std::string ExifDegrees(double degrees);

// The same for a picture file: rewritten whole through a file beside it, so a failure leaves the
// picture as it was.
bool TagPictureFile(const std::string& path, const PictureFacts& facts, std::string* error);
