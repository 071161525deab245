// The calls a map page is driven with: the functions' names, their argument strings, the script
// text that makes one call, and the queue that keeps calls made before the page is ready.
// Plain C++ (UTF-8 strings), so the texts and the queue can be checked without a browser.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ScriptCall {
    std::string name;
    std::vector<std::string> arguments;
};

namespace mapscript {
inline constexpr const char* kInsertVehicle = "insertVehicle";
inline constexpr const char* kSetVehicleName = "setVehiName";
inline constexpr const char* kSetCenter = "setCenter";
inline constexpr const char* kUpdateVehicle = "updateVehicle";
inline constexpr const char* kSelectVehicle = "selectVehicleEx";
inline constexpr const char* kDeleteVehicle = "deleteVehicle";
// Our own page's extra function: draw the track or not (the setting GpsOrbit).
inline constexpr const char* kShowOrbit = "showOrbit";
// Our own page's day route: the whole day's track, one line per recording.
inline constexpr const char* kShowDayRoute = "showDayRoute";
// What our page writes to its console when the user clicks the day route.
inline constexpr const char* kRouteClickMessage = "vidorra:route-click ";
} // namespace mapscript

// A point of the route as the page draws it: degrees, WGS-84.
struct RouteLatLon {
    double latitude = 0;
    double longitude = 0;
};
// "showDayRoute" with one argument: the segments as JSON, [[[lat,lon],...],...], "%.6f" numbers.
// At most `maxPoints` points in all (every n-th of a longer route, each segment's ends kept), so a
// day of fixes stays a small script; an empty list clears the route.
ScriptCall DayRouteCall(const std::vector<std::vector<RouteLatLon>>& segments, size_t maxPoints = 20000);
// The position of a route click the page reported ("vidorra:route-click LAT LON"); false for any
// other console message or numbers that are not a position.
bool ParseRouteClick(const std::string& message, double* latitude, double* longitude);

// "updateVehicle": id, longitude "%.6f", latitude "%.6f", direction / 45 "%f", "0",
// speed "%.1f", "", "". Numbers are written with a '.' whatever the user's locale.
ScriptCall UpdateVehicleCall(const std::string& id, double longitude, double latitude, float direction,
                             float speed);
ScriptCall CenterCall();
ScriptCall SelectVehicleCall(const std::string& id);

// True for names a page can define as a plain function: letters, digits, '_' and '$', not
// starting with a digit. Other names are never called.
bool IsScriptName(const std::string& name);

// A JavaScript string literal holding `text` (UTF-8) exactly: quotes, backslashes, control
// characters, line separators and "</" are escaped, so a vehicle name cannot end the literal.
std::string ScriptLiteral(const std::string& text);

// The script that calls window[name](arguments...) and evaluates to 1 when it ran, 0 when the
// page has no such function and -1 when the function threw. Empty for a name IsScriptName refuses.
std::string CallScriptText(const ScriptCall& call);

// The script that evaluates to the names of the page's functions: those of `names` it defines
// and every function its script declared at the top level.
std::string ProbeScriptText(const std::vector<std::string>& names);

// Calls waiting for the page. A vehicle's position updates that follow each other with nothing in
// between replace one another (only the newest position matters), and at most `limit` calls are
// kept, the oldest dropped first, so a page that never loads does not grow the queue forever.
class CxScriptQueue {
public:
    explicit CxScriptQueue(size_t limit = 256) : m_limit(limit) {}

    void Push(ScriptCall call);
    std::vector<ScriptCall> TakeAll();
    size_t Size() const { return m_calls.size(); }
    size_t Dropped() const { return m_dropped; }

private:
    std::vector<ScriptCall> m_calls;
    size_t m_limit;
    size_t m_dropped = 0;
};
