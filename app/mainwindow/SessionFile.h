#pragma once
// SessionFile: the ".fscv_session" file that lets a user resume the review of
// a recording. It is a plain dump of little-endian values in a fixed order
// (no magic number, version or checksum): the data and video file names as
// 1024-byte fields, the ring size, the start time of the shown data, the
// background and its selection, the filter settings, the colour gradient and
// the view of every plot.
//
// Reading trusts nothing: every count is checked against the bytes left and
// the ring size against the ring's limits before anything is allocated. A
// file that ends early or holds an impossible value gives the items read
// before the damage (itemsRead) and a message; the caller restores those.
//
// Writing goes through a file beside the target that replaces it only when
// complete.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct SessionViewBox
{
    std::array<float, 3> minimum{};
    std::array<float, 3> maximum{};
    bool operator==(const SessionViewBox& other) const
    {
        return minimum == other.minimum && maximum == other.maximum;
    }
};

struct SessionGradientStop
{
    float position = 0, red = 0, green = 0, blue = 0, alpha = 1;
    bool operator==(const SessionGradientStop& o) const
    {
        return position == o.position && red == o.red && green == o.green && blue == o.blue
            && alpha == o.alpha;
    }
};

struct SessionPlotterView
{
    double top = 0, left = 0, height = 0, width = 0;
    std::vector<uint8_t> lineEnabled; // one flag per ring slot
};

// Everything the file holds, in file order (item numbers in the comments).
struct SessionState
{
    std::string dataFile;            // 1, as stored (relative to the session's folder or full)
    std::string videoFile;           // 2
    int32_t ringSize = 1;            // 3
    int64_t startSeconds = 0;        // 4
    double startFraction = 0;        // 5
    std::vector<float> background;   // 6
    int32_t backgroundStart = 0;     // 7
    int32_t backgroundEnd = 0;       // 8
    uint8_t removeBackground = 0;    // 9
    float backgroundStartMarker = 0; // 10
    float backgroundStartLine = 0;   // 11
    float backgroundEndMarker = 0;   // 12
    float backgroundEndLine = 0;     // 13
    int32_t averageCount = 1;        // 14
    int32_t medianWidth = 1;         // 15
    std::vector<SessionGradientStop> gradient; // 16
    SessionViewBox colourBox;                  // 17
    double voltageLine = 0;                    // 18
    float timeLine = 0;                        // 19
    int32_t currentIndex = 0;                  // 20
    SessionViewBox voltammogramBox;            // 21
    std::array<double, 2> voltammogramY{};     // 22
    std::array<double, 2> voltammogramX{};     // 23
    SessionViewBox currentBox;                 // 24
    std::array<double, 2> currentT{};          // 25
    std::array<double, 2> currentI{};          // 26
    SessionPlotterView plotter;                // 27
    SessionPlotterView secondaryPlotter;       // 28
    SessionViewBox surfaceBox;                 // 29
    std::array<float, 16> rotation{1, 0, 0, 0, 0, 1, 0, 0,
                                   0, 0, 1, 0, 0, 0, 0, 1}; // 30, column after column
    int32_t surfacePrimitive = 0;                           // 31: 0 points, 1 lines, 7 quads
    std::array<float, 3> surfaceScale{1, 1, 1};             // 32
    std::vector<float> traceY;                              // 33
    std::vector<float> traceX;                              // 34
    SessionViewBox traceBox;                                // 35
};

class SessionFile
{
public:
    static constexpr int kItemCount = 35;
    static constexpr size_t kPathFieldSize = 1024;
    static constexpr int kMinRingSize = 1;
    static constexpr int kMaxRingSize = 5000;
    // Far above any gradient or trace the program makes; bounds damaged input.
    static constexpr uint64_t kMaxFileBytes = 256ull << 20;

    // The dialog texts of "Save Session" and "Load Session".
    static constexpr const char* kSaveTitle = "Save Session";
    static constexpr const char* kLoadTitle = "Load Session";
    static constexpr const char* kDefaultFile = "*.fscv_session";
    static constexpr const char* kExtension = "*.fscv_session";
    static constexpr const char* kFilter = "Trivane Session (*.fscv_session) | *.fscv_session";

    // The whole file as bytes. False with the reason when a path does not fit
    // its field or the flags of a plotter do not match the ring size.
    static bool Encode(const SessionState& state, std::vector<uint8_t>& bytes, std::string* error);
    static bool Write(const std::string& path, const SessionState& state, std::string* error);

    struct ReadResult
    {
        int itemsRead = 0;       // complete, valid items in file order
        uint64_t extraBytes = 0; // bytes after item 35
        std::string problem;     // why reading stopped early (empty when complete)
        bool Complete() const { return itemsRead == kItemCount; }
    };
    // Parses the bytes; the items before the first damaged one are set.
    static ReadResult Decode(const std::vector<uint8_t>& bytes, SessionState& state);
    // False (nothing read) when the file cannot be opened or is too big.
    static bool Read(const std::string& path, SessionState& state, ReadResult& result,
                     std::string* error);

    // The stored form of a path: relative to the folder when it can be made
    // so, else as it is.
    static std::string MakeRelative(const std::string& path, const std::string& folder);
    // A stored path resolved against the session's folder.
    static std::string Resolve(const std::string& stored, const std::string& folder);
};
