// A libavfilter graph of 4:2:0 pictures: inputs [in0], [in1], … of given sizes, one output
// [out]. The description is built from fixed filter names and numbers only; every text a
// picture shows reaches drawtext through the frame's metadata, so no name or label can change
// what the graph does.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct AVFilterGraph;
struct AVFilterContext;
struct AVFrame;

class CFilterGraph {
public:
    CFilterGraph() = default;
    ~CFilterGraph();
    CFilterGraph(const CFilterGraph&) = delete;
    CFilterGraph& operator=(const CFilterGraph&) = delete;

    // Inputs in ms time stamps. False with `error` set when the graph cannot be made.
    bool Open(const std::string& description, const std::vector<std::pair<int, int>>& inputSizes, std::string* error);
    // Feeds a picture (the frame keeps its own reference).
    bool Push(size_t input, AVFrame* frame);
    // The next picture out. False when no picture is ready yet; `error` (when given) is set when
    // the graph failed, so that a caller never takes a broken graph for one waiting for input.
    bool Pull(AVFrame* out, std::string* error = nullptr);

private:
    AVFilterGraph* m_graph = nullptr;
    std::vector<AVFilterContext*> m_sources;
    AVFilterContext* m_sink = nullptr;
};

// A system font for burned-in text; empty when none is installed.
std::string BurnFontPath();

// The band of facts drawn across the bottom of a picture: its font size and height, scaled with
// the picture (legible at 352×288).
int BandFontSize(int width, int height);
int BandHeight(int width, int height);
// Filters (no labels) that draw the band whose text is the frame's metadata "vidorra.band".
std::string BandFilters(int width, int height, const std::string& font);
// Filters that draw the label in the frame's metadata "vidorra.label" in the lower right corner.
std::string LabelFilters(int width, int height, const std::string& font);

// Metadata keys the drawing filters read.
constexpr const char* kBandKey = "vidorra.band";
constexpr const char* kLabelKey = "vidorra.label";
