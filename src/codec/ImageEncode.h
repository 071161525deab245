// Still pictures in the format a file name asks for: BMP, PNG or JPEG.
#pragma once

#include "Snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

enum class ImageKind { Unknown, Bmp, Png, Jpeg };

// By the name's extension, ignoring case: .bmp, .png, .jpg / .jpeg.
ImageKind ImageKindForPath(const std::string& path);

// The file's bytes; empty when the picture is unusable or the encoder fails. PNG holds the
// same pixels as the BMP; JPEG codes the planes themselves (its decoders use the same equations).
std::vector<uint8_t> EncodePicture(const YuvPlanes& planes, ImageKind kind);
