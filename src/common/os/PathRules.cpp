/*
 * Splits, joins and tidies paths by Windows or POSIX rules, as the style argument says and not the
 * platform the program runs on. It works on the text alone and never asks the file system whether
 * a path exists. IsPathSeparator accepts both slashes in the Windows style, while JoinSeparator
 * writes only the backslash.
 */
#include "PathRules.h"

namespace os {

namespace {
bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(const std::string& p) { return p.size() >= 2 && p[1] == ':' && IsDriveLetter(p[0]); }
} // namespace

bool IsPathSeparator(char c, PathStyle style)
{
    return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char JoinSeparator(PathStyle style)
{
    return style == PathStyle::Windows ? '\\' : '/';
}

size_t LastSeparator(const std::string& path, PathStyle style)
{
    return path.find_last_of(style == PathStyle::Windows ? "\\/" : "/");
}

size_t RootLength(const std::string& path, PathStyle style)
{
    if (style == PathStyle::Posix)
        return !path.empty() && path[0] == '/' ? 1 : 0;
    // C:\a has a root of 3 characters, C:a one of 2, because without the separator the path is
    // relative to the drive's current folder.
    if (HasDrive(path))
        return path.size() > 2 && IsPathSeparator(path[2], style) ? 3 : 2;
    if (path.size() >= 2 && IsPathSeparator(path[0], style) && IsPathSeparator(path[1], style)) {
        // \\server\share\ : the server's and the share's names belong to the root.
        size_t i = 2;
        // One round for each name with the separator behind it: \\srv\pub\a.txt gives 10. A path
        // that ends early, such as \\srv, is root as a whole.
        for (int part = 0; part < 2; ++part) {
            while (i < path.size() && !IsPathSeparator(path[i], style))
                ++i;
            if (i < path.size())
                ++i;
        }
        return i;
    }
    return !path.empty() && IsPathSeparator(path[0], style) ? 1 : 0;
}

std::string FileNameOf(const std::string& path, PathStyle style)
{
    const size_t slash = LastSeparator(path, style);
    if (slash != std::string::npos)
        return path.substr(slash + 1);
    // No separator, but the drive is not part of the name: C:a.txt gives a.txt.
    if (style == PathStyle::Windows && HasDrive(path))
        return path.substr(2);
    return path;
}

std::string JoinPath(const std::string& folder, const std::string& name, PathStyle style)
{
    // An empty folder adds no separator, which would turn a relative name into one at the root.
    if (folder.empty() || IsPathSeparator(folder.back(), style))
        return folder + name;
    return folder + JoinSeparator(style) + name;
}

std::string CollapseSeparators(const std::string& path, PathStyle style)
{
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        const bool doubled = IsPathSeparator(c, style) && !out.empty() && IsPathSeparator(out.back(), style);
        // "\\server": the second separator of a network name is part of it.
        const bool network = style == PathStyle::Windows && out.size() == 1;
        // Three leading separators come out as two in the Windows style and as one in the POSIX
        // style.
        if (!doubled || network)
            out += c;
    }
    return out;
}

PatternParts SplitPattern(const std::string& pattern, PathStyle style)
{
    const size_t slash = LastSeparator(pattern, style);
    const size_t root = RootLength(pattern, style);
    if (slash == std::string::npos) {
        if (root == 0)
            return {".", pattern};
        // A drive without a separator: C:*.avi splits into C: and *.avi.
        return {pattern.substr(0, root), pattern.substr(root)};
    }
    PatternParts parts{pattern.substr(0, slash), pattern.substr(slash + 1)};
    if (slash < root)
        parts.folder = pattern.substr(0, root);
    return parts;
}

std::string WholeDiskFolder(PathStyle style)
{
    return std::string(1, JoinSeparator(style));
}

} // namespace os
