/*
 * Builds a libavfilter graph from a caller's description, runs pictures through it, and composes
 * the text-drawing parts of such descriptions. Open makes one buffer source per input size and one
 * sink, then ties them by name to the description's labels. After that Push feeds a source by its
 * index and Pull takes finished pictures from the sink; without an open graph both return false.
 * The sizing functions feed the filter strings, so the box and the text in it scale together.
 */
#include "FilterGraph.h"

#include "MediaMuxer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <filesystem>

namespace {

std::string N(int v)
{
    return std::to_string(v);
}
} // namespace

CFilterGraph::~CFilterGraph()
{
    // Frees the filter contexts too, so m_sources and m_sink are borrowed pointers and need no
    // release of their own.
    avfilter_graph_free(&m_graph);
}

bool CFilterGraph::Open(const std::string& description, const std::vector<std::pair<int, int>>& inputSizes,
                        std::string* error)
{
    // Opening again drops the earlier graph first; its sources die with it, so the list must be
    // emptied at the same time.
    avfilter_graph_free(&m_graph);
    m_sources.clear();
    m_graph = avfilter_graph_alloc();
    if (!m_graph) {
        *error = "out of memory";
        return false;
    }
    m_graph->nb_threads = 1;
    AVFilterInOut* outputs = nullptr;   // the graph's open outputs: our sources
    AVFilterInOut* inputs = nullptr;    // the graph's open input: our sink
    int e = 0;
    for (size_t i = 0; i < inputSizes.size() && e >= 0; ++i) {
        // A 352×288 input gives "video_size=352x288:pix_fmt=yuv420p:…"; the 1/1000 time base makes
        // frame time stamps milliseconds.
        const std::string args = "video_size=" + N(inputSizes[i].first) + "x" + N(inputSizes[i].second) +
                                 ":pix_fmt=yuv420p:time_base=1/1000:pixel_aspect=1/1";
        AVFilterContext* src = nullptr;
        e = avfilter_graph_create_filter(&src, avfilter_get_by_name("buffer"), ("in" + N(int(i))).c_str(),
                                         args.c_str(), nullptr, m_graph);
        if (e < 0)
            break;
        m_sources.push_back(src);
        AVFilterInOut* io = avfilter_inout_alloc();
        if (!io) {
            e = AVERROR(ENOMEM);
            break;
        }
        // The name must come from libav's allocator, because avfilter_inout_free releases it.
        io->name = av_strdup(("in" + N(int(i))).c_str());
        io->filter_ctx = src;
        io->pad_idx = 0;
        // Prepending leaves the list in reverse order, which does no harm: the parser matches
        // entries to labels by name.
        io->next = outputs;
        outputs = io;
    }
    if (e >= 0)
        e = avfilter_graph_create_filter(&m_sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, m_graph);
    if (e >= 0) {
        inputs = avfilter_inout_alloc();
        if (!inputs) {
            e = AVERROR(ENOMEM);
        } else {
            inputs->name = av_strdup("out");
            inputs->filter_ctx = m_sink;
            inputs->pad_idx = 0;
            inputs->next = nullptr;
        }
    }
    // The parser takes both lists by address and leaves in them what it did not link, so the two
    // frees below fit success and failure alike.
    if (e >= 0)
        e = avfilter_graph_parse_ptr(m_graph, description.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (e >= 0)
        e = avfilter_graph_config(m_graph, nullptr);
    if (e < 0) {
        *error = "cannot set up the picture filters: " + AvErrorText(e);
        // This nulls m_graph, which Push and Pull test before they touch a source or the sink.
        avfilter_graph_free(&m_graph);
        m_sources.clear();
        return false;
    }
    return true;
}

bool CFilterGraph::Push(size_t input, AVFrame* frame)
{
    // With KEEP_REF the caller's frame stays valid and can be pushed again or reused.
    return m_graph && input < m_sources.size() &&
           av_buffersrc_add_frame_flags(m_sources[input], frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

bool CFilterGraph::Pull(AVFrame* out, std::string* error)
{
    if (!m_graph)
        return false;
    const int e = av_buffersink_get_frame(m_sink, out);
    if (e >= 0)
        return true;
    // EAGAIN (more input needed) and EOF leave `error` untouched, so a caller that tells them from
    // a failure must pass in an empty string.
    if (error && e != AVERROR(EAGAIN) && e != AVERROR_EOF)
        *error = "the picture filters failed: " + AvErrorText(e);
    return false;
}

std::string BurnFontPath()
{
    static const char* const kFonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    };
    // The error_code overload makes an unreadable path count as absent instead of throwing.
    std::error_code ec;
    for (const char* f : kFonts)
        if (std::filesystem::is_regular_file(f, ec))
            return f;
    return {};
}

int BandFontSize(int width, int height)
{
    // 352×288 gives min(14, 13) = 13 and 1920×1080 gives min(54, 71) = 54; tiny pictures stop at
    // 9.
    return std::max(9, std::min(height / 20, width / 27));
}

int BandHeight(int width, int height)
{
    const int size = BandFontSize(width, height);
    // Three and a half text heights, 39 + 6 = 45 for size 13, but no taller than the picture.
    return std::min(height, size * 3 + size / 2);
}

std::string BandFilters(int width, int height, const std::string& font)
{
    const int size = BandFontSize(width, height);
    const int band = BandHeight(width, height);
    const int pad = std::max(2, size / 2);
    // At 352×288 the box covers the lowest 45 rows and the text starts 39 rows above the bottom, 6
    // in from the left. The escaped colon keeps the metadata expansion from ending the text
    // option.
    return "drawbox=x=0:y=ih-" + N(band) + ":w=iw:h=" + N(band) + ":color=black@0.6:t=fill," +
           "drawtext=fontfile=" + font + ":fontsize=" + N(size) + ":fontcolor=white:line_spacing=" + N(size / 3) +
           ":x=" + N(pad) + ":y=h-" + N(band - pad) + ":text='%{metadata\\:" + kBandKey + "}'";
}

std::string LabelFilters(int width, int height, const std::string& font)
{
    // Three quarters of the band's size with the same floor: 54 becomes 40, while 13 becomes 9.
    const int size = std::max(9, BandFontSize(width, height) * 3 / 4);
    return "drawtext=fontfile=" + font + ":fontsize=" + N(size) +
           ":fontcolor=white:box=1:boxcolor=black@0.6:boxborderw=2:x=w-tw-" + N(size / 2) + ":y=h-th-" +
           N(size / 2) + ":text='%{metadata\\:" + kLabelKey + "}'";
}
