// Still pictures in the format a file name asks for: BMP, PNG or JPEG.
#pragma once

#include "Snapshot.h"

#include <cstdint>
#include <string>
#include <vector>

struct AVFrame;

enum class ImageKind { Unknown, Bmp, Png, Jpeg };

// By the name's extension, ignoring case: .bmp, .png, .jpg / .jpeg.
ImageKind ImageKindForPath(const std::string& path);

// The file's bytes; empty when the picture is unusable or the encoder fails. PNG holds the
// same pixels as the BMP; JPEG codes the planes themselves (its decoders use the same equations).
std::vector<uint8_t> EncodePicture(const YuvPlanes& planes, ImageKind kind);
// Writes encoded image bytes to `path`, replacing what is there. False when nothing is to be
// written or the file cannot be written whole.
bool WriteImageFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Gives `frame` (no buffers yet) the picture's size and `format` (an AVPixelFormat: RGB24 or a
// planar 4:2:0 one) and copies the planes in; chroma of odd sizes repeats the last samples.
// False when the frame cannot be filled.
bool FillPictureFrame(const YuvPlanes& planes, int format, AVFrame* frame);
