// The containers an export writes, and the row names that go with them.
#pragma once

#include <string>

enum class ExportFormat { Avi, Mp4, Mkv };

// "avi", "mp4", "mkv" (any case); false for anything else.
bool ParseExportFormat(const std::string& text, ExportFormat* format);
// The row's name in a format: "X_CH1.AVI" becomes "X_CH1.MP4" or "X_CH1.MKV".
std::string ExportNameFor(const std::string& aviName, ExportFormat format);
