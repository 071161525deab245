/*
 * Turns vehicle positions, selections and day routes into ScriptCall values, and those into
 * JavaScript text for the map page. Arguments stay plain strings until CallScriptText quotes them
 * through ScriptLiteral, so the builders need no escaping of their own. Calls made before the page
 * can take them wait in CxScriptQueue, which thins out position calls and hands the rest over in
 * order. ParseRouteClick handles the other direction, reading a position out of a console message.
 */
#include "MapScript.h"

#include "TrackFormats.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace mapscript {
namespace {
// These calls may be thrown away when the queue is full, because a later one for the same vehicle
// makes them out of date.
bool IsPositionCall(const ScriptCall& c)
{
    return c.name == kUpdateVehicle || c.name == kSelectVehicle;
}

// Relies on the id being argument 0, as UpdateVehicleCall and SelectVehicleCall put it. A call
// without arguments matches nothing.
bool SameVehicle(const ScriptCall& a, const ScriptCall& b)
{
    return !a.arguments.empty() && !b.arguments.empty() && a.arguments[0] == b.arguments[0];
}
} // namespace
} // namespace mapscript

ScriptCall UpdateVehicleCall(const std::string& id, double longitude, double latitude, float direction,
                             float speed)
{
    // The heading goes to the page in eighths of a turn.
    const float eighths = direction / 45.0f;
    // Longitude comes before latitude here, the reverse of the order in DayRouteCall. A direction
    // of 90 is sent as "2.000000".
    return {mapscript::kUpdateVehicle,
            {id, FixedText(longitude, 6), FixedText(latitude, 6), FixedText(eighths, 6), "0", FixedText(speed, 1),
             "", ""}};
}

ScriptCall DayRouteCall(const std::vector<std::vector<RouteLatLon>>& segments, size_t maxPoints)
{
    size_t total = 0;
    for (const auto& seg : segments)
        total += seg.size();
    // Rounded up, so 45000 points with a limit of 20000 give a step of 3, not 2. A limit of 0
    // turns thinning off.
    const size_t every = maxPoints > 0 && total > maxPoints ? (total + maxPoints - 1) / maxPoints : 1;
    std::string json = "[";
    for (const auto& seg : segments) {
        if (seg.empty())
            continue;
        // Tests for more than the opening bracket rather than the segment's index, so skipped
        // empty segments leave no stray comma.
        if (json.size() > 1)
            json += ",";
        json += "[";
        for (size_t i = 0; i < seg.size(); ++i) {
            // The index restarts in each segment, so its first point is kept as well as its last:
            // 8 points at a step of 3 keep 0, 3, 6 and 7.
            if (i % every != 0 && i + 1 != seg.size())
                continue;
            if (json.back() != '[')
                json += ",";
            json += "[" + FixedText(seg[i].latitude, 6) + "," + FixedText(seg[i].longitude, 6) + "]";
        }
        json += "]";
    }
    json += "]";
    return {mapscript::kShowDayRoute, {json}};
}

// Both outputs are written only on success, so a refused message leaves the caller's values alone.
// The form is strict: one space between the numbers and nothing after the second.
bool ParseRouteClick(const std::string& message, double* latitude, double* longitude)
{
    const std::string prefix = mapscript::kRouteClickMessage;
    if (message.compare(0, prefix.size(), prefix) != 0)
        return false;
    const char* p = message.data() + prefix.size();
    const char* end = message.data() + message.size();
    double lat = 0, lon = 0;
    auto r = std::from_chars(p, end, lat);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ' ')
        return false;
    r = std::from_chars(r.ptr + 1, end, lon);
    if (r.ec != std::errc() || r.ptr != end)
        return false;
    // from_chars also accepts "inf" and "nan", so finiteness needs its own test. Longitude has no
    // range test because it is wrapped below: 190 becomes -170.
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90)
        return false;
    // Leaflet's click positions may lie on a copy of the world east or west.
    lon = std::remainder(lon, 360.0);
    *latitude = lat;
    *longitude = lon;
    return true;
}

ScriptCall CenterCall()
{
    return {mapscript::kSetCenter, {"1", "1", "16", "1"}};
}

ScriptCall SelectVehicleCall(const std::string& id)
{
    return {mapscript::kSelectVehicle, {id, "0"}};
}

bool IsScriptName(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    // The ranges are spelled out in ASCII, so the result does not depend on the locale and bytes
    // of a multi-byte character are refused.
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '$';
        if (!ok)
            return false;
    }
    return true;
}

std::string ScriptLiteral(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a UTF-8 byte of 0x80 or more could be negative as a plain char and
        // pass for a control character.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '<' || c == '>' || c < 0x20 || c == 0x7f) {
            char escaped[8];
            // Escapes by number, so '<' becomes \x3c and no markup such as a closing script tag
            // can appear in the text.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else if (c == 0xe2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            // U+2028 / U+2029 end a line inside older script engines' string literals.
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

std::string CallScriptText(const ScriptCall& call)
{
    if (!IsScriptName(call.name))
        return {};
    std::string args;
    for (const auto& a : call.arguments) {
        // An empty argument still yields a pair of quotes, so after the first one args is no
        // longer empty and the comma is not missed.
        if (!args.empty())
            args += ',';
        args += ScriptLiteral(a);
    }
    // The function is looked up by a quoted key on window, and the try block turns an exception in
    // the page into -1.
    return "(function(){var f=window[" + ScriptLiteral(call.name) +
           "];if(typeof f!=='function')return 0;try{f.apply(window,[" + args + "]);return 1;}catch(e){return -1;}})()";
}

std::string ProbeScriptText(const std::vector<std::string>& names)
{
    std::string list;
    for (const auto& n : names) {
        if (!list.empty())
            list += ',';
        // The names are quoted but not checked with IsScriptName, as they serve only as lookup
        // keys. One that is also among the window's own keys can be listed twice.
        list += ScriptLiteral(n);
    }
    // Functions declared at the top of the page's script are enumerable properties of the window.
    return "(function(){var n=[" + list +
           "].concat(Object.keys(window)),r=[];for(var i=0;i<n.length;++i){try{if(typeof window[n[i]]==='function')"
           "r.push(n[i]);}catch(e){}}return r;})()";
}

void CxScriptQueue::Push(ScriptCall call)
{
    using namespace mapscript;
    // An update + select pair at the tail for the same vehicle is replaced by the newer one.
    if (call.name == kUpdateVehicle && m_calls.size() >= 2) {
        const ScriptCall& select = m_calls[m_calls.size() - 1];
        const ScriptCall& update = m_calls[m_calls.size() - 2];
        if (select.name == kSelectVehicle && update.name == kUpdateVehicle && SameVehicle(update, call) &&
            SameVehicle(select, call)) {
            // With insert, update and select queued for a vehicle, a new update leaves insert and
            // the new update, and counts two as dropped.
            m_calls.resize(m_calls.size() - 2);
            m_dropped += 2;
        }
    } else if (call.name == kUpdateVehicle && !m_calls.empty() && m_calls.back().name == kUpdateVehicle &&
               SameVehicle(m_calls.back(), call)) {
        m_calls.pop_back();
        ++m_dropped;
    }
    m_calls.push_back(std::move(call));
    if (m_calls.size() > m_limit) {
        // Drop the oldest position call first; the vehicle's insert and delete keep their order.
        size_t victim = 0;
        // If no position call is queued, victim stays 0 and the oldest call goes. The call just
        // pushed is a candidate too.
        for (size_t i = 0; i < m_calls.size(); ++i) {
            if (IsPositionCall(m_calls[i])) {
                victim = i;
                break;
            }
        }
        m_calls.erase(m_calls.begin() + static_cast<std::ptrdiff_t>(victim));
        ++m_dropped;
    }
}

// The swap leaves the queue empty and ready for new calls; the dropped count carries on.
std::vector<ScriptCall> CxScriptQueue::TakeAll()
{
    std::vector<ScriptCall> out;
    out.swap(m_calls);
    return out;
}
