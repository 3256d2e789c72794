/*
 * Turns a SessionState into one flat byte image and back, and moves that image to and from disk.
 * Encode checks the state and then appends the items through Encoder; Decode walks the same order
 * through Decoder and counts the items that came out whole. No tags stand between the items, so
 * the two lists of calls must stay in step in order and width. Write encodes in memory before it
 * touches a file, and Read loads the whole file before it parses. The path helpers stand apart:
 * neither Encode nor Decode calls them, so the caller converts the file names.
 */
#include "app/mainwindow/SessionFile.h"

#include "storage/files/ByteOrder.h"
#include "storage/files/PosixFile.h"
#include "storage/files/ReplacingFileWriter.h"

#include <wx/filename.h>

#include <cstring>

using namespace fscv::files;

namespace {

class Encoder
{
public:
    explicit Encoder(std::vector<uint8_t>& bytes) : m_Bytes(bytes) { m_Bytes.clear(); }

    void Path(const std::string& text)
    {
        const size_t at = Grow(SessionFile::kPathFieldSize);
        // Grow has zeroed the field, so the copy needs no terminator of its own: a path of 10
        // characters is followed by 1014 zeros. The text must be shorter than the field, or the
        // copy would run past it.
        std::memcpy(&m_Bytes[at], text.data(), text.size());
    }
    // Grow runs before the element's address is taken, so the pointer is into the vector as
    // resized, not into storage that a reallocation has freed.
    void I32(int32_t v) { PutU32LE(&m_Bytes[Grow(4)], uint32_t(v)); }
    void U32(uint32_t v) { PutU32LE(&m_Bytes[Grow(4)], v); }
    void I64(int64_t v) { PutI64LE(&m_Bytes[Grow(8)], v); }
    void U8(uint8_t v) { m_Bytes[Grow(1)] = v; }
    void F32(float v) { PutF32LE(&m_Bytes[Grow(4)], v); }
    void F64(double v) { PutF64LE(&m_Bytes[Grow(8)], v); }
    void Floats(const std::vector<float>& values)
    {
        I32(int32_t(values.size()));
        for (float v : values)
            F32(v);
    }
    void Box(const SessionViewBox& box)
    {
        for (float v : box.minimum)
            F32(v);
        for (float v : box.maximum)
            F32(v);
    }
    void Pair(const std::array<double, 2>& pair)
    {
        F64(pair[0]);
        F64(pair[1]);
    }
    void Plotter(const SessionPlotterView& view)
    {
        F64(view.top);
        F64(view.left);
        F64(view.height);
        F64(view.width);
        for (uint8_t flag : view.lineEnabled)
            U8(flag ? 1 : 0);
    }

private:
    size_t Grow(size_t n)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize(at + n, 0);
        return at;
    }
    std::vector<uint8_t>& m_Bytes;
};

// A cursor over the bytes whose first failure sticks: once a problem is set, Has refuses further
// reads and the cursor moves no more. That lets Decode run straight through its list without
// leaving at the first error.
class Decoder
{
public:
    Decoder(const std::vector<uint8_t>& bytes, SessionFile::ReadResult& result)
        : m_Bytes(bytes),
          m_Result(result)
    {}

    uint64_t Left() const { return m_Bytes.size() - m_At; }
    bool Failed() const { return !m_Result.problem.empty(); }
    // Closes the item just read.
    void Done()
    {
        // Does nothing after a failure, so Decode may call it right after a refused value and
        // itemsRead still stops before the damaged item.
        if (!Failed())
            ++m_Result.itemsRead;
    }
    bool Fail(const std::string& why)
    {
        if (!Failed())
            m_Result.problem = "item " + std::to_string(m_Result.itemsRead + 1) + ": " + why;
        return false;
    }
    bool Has(uint64_t n) { return Failed() ? false : (Left() >= n || Fail("the file ends early")); }

    bool Path(std::string& text)
    {
        if (!Has(SessionFile::kPathFieldSize))
            return false;
        const char* field = reinterpret_cast<const char*>(&m_Bytes[m_At]);
        // A field without its terminating zero keeps its first 1023 characters.
        text.assign(field, strnlen(field, SessionFile::kPathFieldSize - 1));
        m_At += SessionFile::kPathFieldSize;
        return true;
    }
    bool I32(int32_t& v)
    {
        if (!Has(4))
            return false;
        v = int32_t(GetU32LE(&m_Bytes[m_At]));
        m_At += 4;
        return true;
    }
    bool I64(int64_t& v)
    {
        if (!Has(8))
            return false;
        v = GetI64LE(&m_Bytes[m_At]);
        m_At += 8;
        return true;
    }
    bool U8(uint8_t& v)
    {
        if (!Has(1))
            return false;
        v = m_Bytes[m_At++];
        return true;
    }
    bool F32(float& v)
    {
        if (!Has(4))
            return false;
        v = GetF32LE(&m_Bytes[m_At]);
        m_At += 4;
        return true;
    }
    bool F64(double& v)
    {
        if (!Has(8))
            return false;
        v = GetF64LE(&m_Bytes[m_At]);
        m_At += 8;
        return true;
    }
    // A count of elements of `size` bytes that must all follow it.
    bool Count(uint64_t size, int32_t& count)
    {
        if (!I32(count))
            return false;
        // The sign is tested first because a negative count would turn huge as an unsigned number.
        // The product is 64 bits wide, so a large count cannot wrap round and pass. For floats, a
        // count of 3 needs 12 bytes after the count itself; with 10 left it is refused before a
        // vector is sized.
        if (count < 0 || uint64_t(count) * size > Left())
            return Fail("a count of " + std::to_string(count) + " does not fit the file");
        return true;
    }
    bool Floats(std::vector<float>& values)
    {
        int32_t count = 0;
        if (!Count(4, count))
            return false;
        std::vector<float> read(static_cast<size_t>(count));
        for (float& v : read)
            F32(v);
        values = std::move(read);
        return true;
    }
    bool Box(SessionViewBox& box)
    {
        // Six floats checked as one block, so a short file leaves the box as it was instead of
        // half read.
        if (!Has(24))
            return false;
        for (float& v : box.minimum)
            F32(v);
        for (float& v : box.maximum)
            F32(v);
        return true;
    }
    bool Pair(std::array<double, 2>& pair) { return Has(16) && F64(pair[0]) && F64(pair[1]); }
    bool Plotter(SessionPlotterView& view, int32_t ringSize)
    {
        // Four doubles and one flag per ring slot: a ring of 100 needs 132 bytes. ringSize is the
        // value item 3 set; if that item failed, Has refuses here whatever the size.
        if (!Has(32 + uint64_t(ringSize)))
            return false;
        F64(view.top);
        F64(view.left);
        F64(view.height);
        F64(view.width);
        view.lineEnabled.assign(m_Bytes.begin() + long(m_At),
                                m_Bytes.begin() + long(m_At) + ringSize);
        m_At += size_t(ringSize);
        return true;
    }

private:
    const std::vector<uint8_t>& m_Bytes;
    SessionFile::ReadResult& m_Result;
    size_t m_At = 0;
};

bool Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

} // namespace

// The checks stand before the Encoder is made, so a refusal leaves the caller's bytes untouched.
bool SessionFile::Encode(const SessionState& s, std::vector<uint8_t>& bytes, std::string* error)
{
    // A cut path would name another file: refuse rather than store it.
    for (const std::string* path : {&s.dataFile, &s.videoFile}) {
        if (path->size() >= kPathFieldSize)
            return Fail(error, "The path is too long for a session file: " + *path);
    }
    if (s.ringSize < kMinRingSize || s.ringSize > kMaxRingSize)
        return Fail(error, "The ring size " + std::to_string(s.ringSize) + " cannot be stored.");
    // The flags are stored without a count, so a wrong number here would shift what follows for
    // the reader.
    for (const SessionPlotterView* view : {&s.plotter, &s.secondaryPlotter}) {
        if (view->lineEnabled.size() != size_t(s.ringSize))
            return Fail(error, "A plotter's line flags do not match the ring size.");
    }
    Encoder out(bytes);
    out.Path(s.dataFile);
    out.Path(s.videoFile);
    out.I32(s.ringSize);
    out.I64(s.startSeconds);
    out.F64(s.startFraction);
    out.Floats(s.background);
    out.I32(s.backgroundStart);
    out.I32(s.backgroundEnd);
    out.U8(s.removeBackground ? 1 : 0);
    out.F32(s.backgroundStartMarker);
    out.F32(s.backgroundStartLine);
    out.F32(s.backgroundEndMarker);
    out.F32(s.backgroundEndLine);
    out.I32(s.averageCount);
    out.I32(s.medianWidth);
    out.U32(uint32_t(s.gradient.size()));
    for (const SessionGradientStop& stop : s.gradient) {
        out.F32(stop.position);
        out.F32(stop.red);
        out.F32(stop.green);
        out.F32(stop.blue);
        out.F32(stop.alpha);
    }
    out.Box(s.colourBox);
    out.F64(s.voltageLine);
    out.F32(s.timeLine);
    out.I32(s.currentIndex);
    out.Box(s.voltammogramBox);
    out.Pair(s.voltammogramY);
    out.Pair(s.voltammogramX);
    out.Box(s.currentBox);
    out.Pair(s.currentT);
    out.Pair(s.currentI);
    out.Plotter(s.plotter);
    out.Plotter(s.secondaryPlotter);
    out.Box(s.surfaceBox);
    for (float v : s.rotation)
        out.F32(v);
    out.I32(s.surfacePrimitive);
    for (float v : s.surfaceScale)
        out.F32(v);
    out.Floats(s.traceY);
    out.Floats(s.traceX);
    out.Box(s.traceBox);
    return true;
}

bool SessionFile::Write(const std::string& path, const SessionState& state, std::string* error)
{
    std::vector<uint8_t> bytes;
    if (!Encode(state, bytes, error))
        return false;
    ReplacingFileWriter writer;
    // Commit comes last and is skipped when an earlier step fails, so a half-written image does
    // not take the target's place.
    if (!writer.Begin(path) || !writer.Append(bytes.data(), bytes.size()) || !writer.Commit())
        return Fail(error, writer.GetError());
    return true;
}

SessionFile::ReadResult SessionFile::Decode(const std::vector<uint8_t>& bytes, SessionState& s)
{
    ReadResult result;
    Decoder in(bytes, result);
    // Each line reads one item; a failed read stops every later one.
    if (in.Path(s.dataFile))
        in.Done();
    if (in.Path(s.videoFile))
        in.Done();
    // Read into a local so that s.ringSize takes a value within the limits or keeps its old one;
    // the plotter items below size their flags from it. The Done after a Fail counts nothing.
    int32_t ring = 0;
    if (in.I32(ring)) {
        if (ring < kMinRingSize || ring > kMaxRingSize)
            in.Fail("a ring of " + std::to_string(ring) + " slots");
        else
            s.ringSize = ring;
        in.Done();
    }
    if (in.I64(s.startSeconds))
        in.Done();
    if (in.F64(s.startFraction)) {
        // Written as a negated range so that NaN, which fails both comparisons, is refused too;
        // 1.0 is refused as well. The value is already in s by then, so itemsRead decides whether
        // the field may be used.
        if (!(s.startFraction >= 0.0 && s.startFraction < 1.0))
            in.Fail("a fraction of a second outside 0 .. 1");
        in.Done();
    }
    if (in.Floats(s.background))
        in.Done();
    if (in.I32(s.backgroundStart))
        in.Done();
    if (in.I32(s.backgroundEnd))
        in.Done();
    if (in.U8(s.removeBackground))
        in.Done();
    for (float* value : {&s.backgroundStartMarker, &s.backgroundStartLine, &s.backgroundEndMarker,
                         &s.backgroundEndLine}) {
        if (in.F32(*value))
            in.Done();
    }
    if (in.I32(s.averageCount))
        in.Done();
    if (in.I32(s.medianWidth))
        in.Done();
    int32_t stops = 0;
    if (in.Count(20, stops)) {
        std::vector<SessionGradientStop> gradient(static_cast<size_t>(stops));
        for (SessionGradientStop& stop : gradient) {
            in.F32(stop.position);
            in.F32(stop.red);
            in.F32(stop.green);
            in.F32(stop.blue);
            in.F32(stop.alpha);
        }
        s.gradient = std::move(gradient);
        in.Done();
    }
    if (in.Box(s.colourBox))
        in.Done();
    if (in.F64(s.voltageLine))
        in.Done();
    if (in.F32(s.timeLine))
        in.Done();
    if (in.I32(s.currentIndex))
        in.Done();
    if (in.Box(s.voltammogramBox))
        in.Done();
    if (in.Pair(s.voltammogramY))
        in.Done();
    if (in.Pair(s.voltammogramX))
        in.Done();
    if (in.Box(s.currentBox))
        in.Done();
    if (in.Pair(s.currentT))
        in.Done();
    if (in.Pair(s.currentI))
        in.Done();
    if (in.Plotter(s.plotter, s.ringSize))
        in.Done();
    if (in.Plotter(s.secondaryPlotter, s.ringSize))
        in.Done();
    if (in.Box(s.surfaceBox))
        in.Done();
    if (in.Has(64)) {
        for (float& v : s.rotation)
            in.F32(v);
        in.Done();
    }
    if (in.I32(s.surfacePrimitive))
        in.Done();
    if (in.Has(12)) {
        for (float& v : s.surfaceScale)
            in.F32(v);
        in.Done();
    }
    if (in.Floats(s.traceY))
        in.Done();
    if (in.Floats(s.traceX))
        in.Done();
    if (in.Box(s.traceBox))
        in.Done();
    // Bytes past the last item are counted, not refused. After an early stop the rest is unread
    // input, so extraBytes stays 0.
    if (result.Complete())
        result.extraBytes = in.Left();
    return result;
}

// True means that the bytes were parsed, not that they were complete: the caller looks at result
// for that. On false, state and result are left alone.
bool SessionFile::Read(const std::string& path, SessionState& state, ReadResult& result,
                       std::string* error)
{
    PosixFile file;
    uint64_t size = 0;
    if (!file.OpenReadOnly(path) || !file.Size(&size))
        return Fail(error, file.LastErrorText());
    if (size > kMaxFileBytes)
        return Fail(error, "The file is far too big for a session file.");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read and reaches Decode, which reports item 1 as ending early.
    if (size > 0 && !file.ReadAt(0, bytes.data(), bytes.size()))
        return Fail(error, file.LastErrorText());
    result = Decode(bytes, state);
    return true;
}

std::string SessionFile::MakeRelative(const std::string& path, const std::string& folder)
{
    if (path.empty())
        return path;
    wxFileName name(wxString::FromUTF8(path));
    if (!name.IsAbsolute())
        return path;
    if (!name.MakeRelativeTo(wxString::FromUTF8(folder)))
        return path;
    return name.GetFullPath().utf8_string();
}

// Undoes MakeRelative: ../video/b.avi against /data/run gives /data/video/b.avi. An empty path
// stays empty rather than turning into the folder itself.
std::string SessionFile::Resolve(const std::string& stored, const std::string& folder)
{
    if (stored.empty())
        return stored;
    wxFileName name(wxString::FromUTF8(stored));
    if (!name.IsAbsolute())
        name.MakeAbsolute(wxString::FromUTF8(folder));
    // On Unix wxWidgets counts a path that starts with ~ as absolute, so such a path passes the
    // test above and is expanded here. The dots flag folds away the .. parts.
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE,
                   wxString::FromUTF8(folder));
    return name.GetFullPath().utf8_string();
}
