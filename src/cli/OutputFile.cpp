/*
 * Resolves links first, then checks what kind of file the target is, then writes a temporary
 * neighbour and swaps it in. After the temporary file is open, every failure ends in the same
 * clean-up, which removes it and reports the first reason found.
 */
#include "OutputFile.h"

#include "PlatformFile.h"
#include "Process.h"

#include <cstdio>
#include <filesystem>

namespace {
// The file a chain of links ends at (the path itself when it is no link).
std::filesystem::path FollowLinks(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target = os::PathFromUtf8(path);
    // The limit of 40 hops ends the walk when links point at each other in a circle.
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
        const fs::path next = fs::read_symlink(target, ec);
        if (ec)
            break;
        // A relative link counts from the folder that holds it, not from the working directory.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

bool Fail(std::string* why, const std::string& text)
{
    if (why)
        *why = text;
    return false;
}
} // namespace

bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size, std::string* why)
{
    namespace fs = std::filesystem;
    const fs::path target = FollowLinks(path);
    std::error_code ec;
    // A target that does not exist yet passes this test, so new files can be created.
    const fs::file_status st = fs::status(target, ec);
    if (fs::exists(st) && !fs::is_regular_file(st))
        return Fail(why, "not a regular file");

    // The process id keeps two processes writing the same target from sharing one temporary file.
    const std::string temp = os::Utf8FromPath(target) + ".part" + std::to_string(os::ProcessId());
    std::FILE* f = os::OpenStream(temp, "wb");
    if (!f)
        return Fail(why, "cannot create a file there: " + os::LastErrorText());
    bool ok = std::fwrite(data, 1, size, f) == size;
    // The flush stands before `&& ok` so that it runs even after a short write; the same order
    // below makes sure the stream is closed.
    ok = std::fflush(f) == 0 && ok;
    // The system's reason of the first failure, before the clean-up calls replace it.
    std::string reason = ok ? std::string() : os::LastErrorText();
    ok = std::fclose(f) == 0 && ok;
    if (!ok && reason.empty())
        reason = os::LastErrorText();
    if (ok && os::ReplaceFile(temp, os::Utf8FromPath(target)))
        return true;
    if (reason.empty())
        reason = os::LastErrorText();
    os::RemoveFile(temp);
    return Fail(why, "write failed: " + reason);
}
