/*
 * Drives a KVFS store through a series of operations while a model keeps, for each byte of each
 * named file, the values it may have, and reports the first mismatch. A write adds candidate
 * values, a successful flush turns the bytes its handle holds into the durable ones, and reads are
 * compared with both. Reopening flushes and frees the handles, closes and opens the store, then
 * verifies the known files from the start and by seeks. Start must succeed before any step runs,
 * and m_openedDamaged decides whether a failing operation counts as a loss.
 */
#include "tests/support/BlockStoreScript.h"

#include "video/KVFS_Store.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace fscv::test {

namespace {

constexpr const char* kNames[] = {"a", "b", "c", "z9", "video_frames", "video_index", "video"};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);
constexpr int kSlots = 4;
constexpr int kStepKinds = 9;
constexpr int64_t kMaxFileSize = 96 * 1024; // past the first index split of 1024-byte blocks
// With 1024-byte blocks, which hold 1016 bytes of content each, a step of this length touches at
// least three blocks.
constexpr int64_t kMaxStepBytes = 3000;
constexpr uint32_t kFreshBlockSize = 1024;
constexpr size_t kSmallestImage = 20;

// What one byte of a file may read: the value acknowledged last, or a value a later
// write (not acknowledged yet) may have left.
struct Cell
{
    // Wider than a byte, so that -1 cannot be mistaken for one of the values 0 to 255.
    int16_t durable = -1; // -1: nothing acknowledged
    bool any = false;     // a failed write may have left anything
    uint8_t laterCount = 0;
    uint8_t later[3] = {};

    // Keeps a set of distinct values. A fourth distinct one does not fit and sets any, which
    // loosens the check instead of reporting a loss that did not happen.
    void AddLater(uint8_t value)
    {
        if (durable == value || std::find(later, later + laterCount, value) != later + laterCount)
            return;
        if (laterCount < 3)
            later[laterCount++] = value;
        else
            any = true;
    }
    bool HasLater() const { return any || laterCount > 0; }
    // With durable 5 and one later value 7, a read of 5 or 7 passes and 9 fails. Where nothing is
    // durable, every value passes.
    bool Allows(uint8_t value) const
    {
        return durable < 0 || any || durable == value
            || std::find(later, later + laterCount, value) != later + laterCount;
    }
    // A negative value stands for a flushed byte whose write had failed: the cell then accepts
    // anything, and because any is set, Check does not learn a value for it. The next acknowledged
    // real value makes the cell strict again.
    void Acknowledge(int16_t value)
    {
        durable = value;
        any = value < 0;
        laterCount = 0;
    }
};

struct FileModel
{
    bool known = false; // created or opened: it must open after reopening
    int64_t durableSize = 0;
    int64_t maxSize = 0;
    std::vector<Cell> cells;

    // Grows the model on demand. The reference lasts only until a later call grows the vector, and
    // position must not be negative.
    Cell& At(int64_t position)
    {
        if (int64_t(cells.size()) <= position)
            cells.resize(size_t(position) + 1);
        return cells[size_t(position)];
    }
};

// A byte the handle holds: the value it wrote, kUnknown after a failed write, kNone
// where it wrote nothing.
constexpr int16_t kNone = -1;
constexpr int16_t kUnknown = -2;

struct Slot
{
    KVFS_File* file = nullptr;
    int name = -1;
    std::vector<int16_t> held;
};

// The value depends on the position, so bytes stored at the wrong place tend to show. Seed 1 gives
// 37 at position 0 and 48 at position 1. Without the shifted term the pattern would repeat every
// 256 bytes; with it, position 256 gives 39 instead of 37.
uint8_t ValueAt(uint8_t seed, int64_t position)
{
    return uint8_t(seed * 37u + uint64_t(position) * 11u + uint64_t(position >> 7));
}

bool WriteImage(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return bool(out);
}

std::string ReadImage(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Runner
{
public:
    explicit Runner(const std::string& path) : m_path(path) {}
    ~Runner()
    {
        // Handles go before the store, since each one points back to it.
        for (Slot& slot : m_slots)
            KVFS_FreeFile(slot.file);
        KVFS_Close(m_store);
    }

    // False means that no steps can run, not that something was lost: an image the store refuses
    // to open leaves the result ok, unless the read-only pass sees a read go past a block's used
    // count.
    bool Start(const uint8_t* image, size_t size)
    {
        if (size < kSmallestImage) {
            m_store = KVFS_CreateWithBlockSize(m_path.c_str(), kFreshBlockSize);
        } else {
            if (!WriteImage(m_path, image, size))
                return false;
            m_image.assign(reinterpret_cast<const char*>(image), size);
            m_store = KVFS_Open(m_path.c_str());
            if (m_store == nullptr) {
                ReadEverythingReadOnly();
                return false;
            }
            // Set before the directory check, which returns at once for a damaged store.
            m_openedDamaged = KVFS_IsDamaged(m_store);
            CheckDirectoryOpens();
        }
        return m_store != nullptr;
    }

    void Step(int kind, const uint8_t* args)
    {
        // One byte picks both the name and the slot: 9 gives name 2, "c", and slot 1. Create and
        // Open use the name and look for a free slot themselves; the other steps use the slot.
        const int name = args[0] % kNameCount;
        Slot& slot = m_slots[args[0] % kSlots];
        // Gives 1 to 3000, so a step never asks for zero bytes: two argument bytes of 255 make
        // 65535, and 65535 % 3000 + 1 is 2536.
        const int64_t length = 1 + (args[1] | args[2] << 8) % kMaxStepBytes;
        switch (kind) {
        case 0:
            Create(name);
            break;
        case 1:
            Open(name, args[1] & 1);
            break;
        case 2:
            Write(slot, length, args[3]);
            break;
        case 3:
            if (slot.file)
                Seek(slot, KVFS_FileSize(slot.file));
            break;
        case 4:
            // The + 1 makes the end of the file a possible target: for 10 bytes, the value 21
            // gives 21 % 11 = 10.
            if (slot.file)
                Seek(slot, (args[1] | args[2] << 8) % (KVFS_FileSize(slot.file) + 1));
            break;
        case 5:
            Read(slot, length);
            break;
        case 6:
            Flush(slot);
            break;
        case 7:
            Free(slot);
            break;
        default:
            Reopen();
            break;
        }
    }

    void StandardSteps()
    {
        for (int name = 0; name < kNameCount && m_store; ++name) {
            Slot* slot = Open(name, true);
            if (slot == nullptr)
                continue;
            // Open went back to the start after reading, so the append has to seek to the end
            // first.
            Seek(*slot, KVFS_FileSize(slot->file));
            Write(*slot, 700, uint8_t(name + 1));
            Flush(*slot);
            // Freed before the next name, because there are seven names but only four slots.
            Free(*slot);
        }
        for (int name = 0; name < kNameCount && m_store; ++name) {
            Slot* slot = Create(name);
            if (slot == nullptr)
                continue;
            // The seeds 101 to 107 differ from the 1 to 7 of the first pass. As 37 is odd, two
            // different seeds never give the same value at the same position, so a block that
            // shows up in the wrong file at its own offset is noticed.
            Write(*slot, 3000, uint8_t(name + 101));
            Flush(*slot);
            Free(*slot);
        }
    }

    void Reopen()
    {
        if (m_store == nullptr)
            return;
        ++m_result.steps;
        for (Slot& slot : m_slots) {
            // Flushing before freeing acknowledges what the handles still hold, so the checks
            // below demand those bytes.
            Flush(slot);
            Free(slot);
        }
        KVFS_Close(m_store);
        // Compared after the close, so that anything the close itself writes is seen too.
        if (m_openedDamaged && ReadImage(m_path) != m_image)
            Lost("a store that opened damaged was written");
        std::string error;
        m_store = KVFS_Open(m_path.c_str(), &error);
        if (m_store == nullptr) {
            // The slots are empty and m_store is null from here on, so later steps find nothing to
            // work on and the run ends with this failure.
            Lost("the store no longer opens: " + error);
            return;
        }
        // Uses the flag of the previous opening, which is why the flag is updated only afterwards.
        if (!m_openedDamaged && KVFS_IsDamaged(m_store))
            Lost("a store that opened sound is damaged after reopening: "
                 + KVFS_GetErrorText(m_store));
        m_openedDamaged = KVFS_IsDamaged(m_store);
        CheckDirectoryOpens();
        for (int name = 0; name < kNameCount; ++name)
            Verify(name);
    }

    BlockStoreRunResult Result() const { return m_result; }

private:
    void Lost(const std::string& what)
    {
        // Only the first failure keeps its text, as later ones may be mere consequences of it.
        if (m_result.ok)
            m_result.failure = what;
        m_result.ok = false;
    }

    // The open checks the whole store: in a store it found sound no operation may
    // meet damage later (there is no full disk here).
    void ExpectSound(bool succeeded, const char* what, int name)
    {
        // Success alone is not enough: a call that succeeds but leaves the store marked as damaged
        // is reported as well.
        if (m_openedDamaged || (succeeded && !KVFS_IsDamaged(m_store)))
            return;
        Lost(std::string("the store opened sound, but ") + what + " \"" + kNames[name]
             + "\" failed: " + KVFS_GetErrorText(m_store));
        m_openedDamaged = true; // reported once
    }

    // Every file the directory of a sound store lists opens by its name as itself: no
    // entry is hidden behind another of its name, none leads nowhere.
    void CheckDirectoryOpens()
    {
        if (m_openedDamaged)
            return;
        KVFS_DirectoryBlock block;
        int64_t offset = m_store->rootDirectoryOffset;
        // The limit of 64 blocks ends the walk even if the chain of next offsets runs in a circle.
        for (int blocks = 0; offset != -1 && blocks < 64; ++blocks) {
            if (KVFS_ReadDirectoryBlock(m_store, offset, &block) != KVFS_OK) {
                Lost("the directory of a sound store does not read: " + KVFS_GetErrorText(m_store));
                return;
            }
            for (size_t slot = 0; slot < block.entries.size(); ++slot) {
                const char* name = block.entries[slot].name;
                KVFS_File* file = KVFS_OpenFile(m_store, name);
                // Comparing the position as well as the result reveals duplicates: if two entries
                // share a name, at least one of them opens as the other.
                if (file == nullptr || file->directoryOffset != offset
                    || file->directorySlot != int32_t(slot))
                    Lost(std::string("the file \"") + name + "\" of a sound store does not open"
                         + (file ? " as itself" : ": " + KVFS_GetErrorText(m_store)));
                KVFS_FreeFile(file);
            }
            offset = block.header.next;
        }
    }

    // Reads up to n bytes a block at a time, so that each read ends in one block:
    // no byte may come from past that block's used count (nothing was stored there).
    int64_t ReadChecked(KVFS_File* file, uint8_t* bytes, int64_t n)
    {
        const int64_t capacity = int64_t(file->store->blockSize) - 8;
        int64_t count = 0;
        while (count < n) {
            const int64_t inBlock = file->offsetInBlock;
            // Stops at the end of the current block: at offset 1000 of 1016 the chunk is 16 bytes.
            // At offset 1016 the block is used up, so the read starts in the next one and may take
            // a full 1016.
            const int64_t chunk =
                std::min(n - count, inBlock < capacity ? capacity - inBlock : capacity);
            const int64_t got = KVFS_Read(file, bytes + count, chunk);
            // Bytes read before a failure are returned first, so the caller still checks them. The
            // failure itself shows when the next call gets nothing.
            if (got <= 0)
                return count > 0 ? count : got;
            if (file->offsetInBlock > file->data.header.used) {
                char text[400];
                std::snprintf(text, sizeof text,
                              "\"%s\" read up to byte %d of a block that holds %d",
                              file->entry.name, file->offsetInBlock, file->data.header.used);
                Lost(text);
            }
            count += got;
            if (got < chunk)
                break;
        }
        return count;
    }

    // Null means either that the name already has a handle or that all four slots are taken. The
    // loop must go on after finding a free slot, since a later slot may hold the name.
    Slot* FreeSlotFor(int name)
    {
        Slot* free = nullptr;
        for (Slot& slot : m_slots) {
            if (slot.file && slot.name == name)
                return nullptr; // one handle per file
            if (!slot.file && !free)
                free = &slot;
        }
        return free;
    }

    Slot* Take(Slot* slot, KVFS_File* file, int name)
    {
        slot->file = file;
        slot->name = name;
        // Nothing has been written through this handle yet, so its reads are judged by the file's
        // model until a write fills in held values.
        slot->held.assign(size_t(std::max<int64_t>(KVFS_FileSize(file), 0)), kNone);
        m_files[name].known = true;
        m_files[name].maxSize = std::max(m_files[name].maxSize, KVFS_FileSize(file));
        return slot;
    }

    void Seek(Slot& slot, int64_t position)
    {
        ++m_result.steps;
        ExpectSound(KVFS_Seek(slot.file, position) == KVFS_OK, "a seek in", slot.name);
    }

    Slot* Create(int name)
    {
        Slot* slot = m_store ? FreeSlotFor(name) : nullptr;
        if (slot == nullptr)
            return nullptr;
        ++m_result.steps;
        int result = KVFS_OK;
        KVFS_File* file = KVFS_CreateFile(m_store, kNames[name], &result);
        // A refusal because the name exists is a correct answer of a sound store. The model then
        // stays as it was.
        ExpectSound(file || result == KVFS_EEXIST, "creating", name);
        if (file == nullptr)
            return nullptr;
        // What the name gives from now on is this new, empty file.
        m_files[name] = FileModel();
        return Take(slot, file, name);
    }

    Slot* Open(int name, bool readEverything)
    {
        Slot* slot = m_store ? FreeSlotFor(name) : nullptr;
        if (slot == nullptr)
            return nullptr;
        ++m_result.steps;
        int result = KVFS_OK;
        KVFS_File* file = KVFS_OpenFile(m_store, kNames[name], &result);
        ExpectSound(file || result == KVFS_ENOTFOUND, "opening", name);
        if (file == nullptr)
            return nullptr;
        FileModel& model = m_files[name];
        // Must come before Take, which sets known. For a file seen for the first time the size
        // found is the one to keep; a known file keeps its acknowledged size.
        if (!model.known)
            model.durableSize = KVFS_FileSize(file);
        Take(slot, file, name);
        if (readEverything) {
            Read(*slot, KVFS_FileSize(file));
            KVFS_Seek(file, 0);
        }
        return slot;
    }

    // Compares a byte read with what the file may hold; a byte nobody wrote in this run
    // becomes known (when learning), so it must read the same later. What a seek reaches
    // in a damaged store may lie past where reading from the start stops: it is checked,
    // not learnt.
    void Check(int name, int64_t position, uint8_t value, int16_t held, const char* when,
               bool learn = true)
    {
        Cell& cell = m_files[name].At(position);
        // What this handle wrote takes precedence: if it holds 7 and the durable value is 5,
        // reading 5 is wrong here, though a fresh handle could still see it before the flush.
        const bool allowed = held >= 0 ? value == held : held == kUnknown || cell.Allows(value);
        if (!allowed) {
            char text[200];
            std::snprintf(text, sizeof text, "%s: byte %lld of \"%s\" reads %d, not %d", when,
                          (long long)position, kNames[name], value,
                          held >= 0 ? held : cell.durable);
            Lost(text);
        }
        if (learn && held == kNone && cell.durable < 0 && !cell.HasLater())
            cell.durable = value;
    }

    void Write(Slot& slot, int64_t length, uint8_t seed)
    {
        if (!slot.file)
            return;
        ++m_result.steps;
        const int64_t position = KVFS_Tell(slot.file);
        // The file may end exactly at 98304: from position 98000 a write of 304 bytes runs and one
        // of 305 is skipped.
        if (position < 0 || position + length > kMaxFileSize)
            return;
        std::vector<uint8_t> bytes(static_cast<size_t>(length));
        for (int64_t i = 0; i < length; ++i)
            bytes[size_t(i)] = ValueAt(seed, position + i);
        const bool written = KVFS_Write(slot.file, bytes.data(), length) == length;
        ExpectSound(written, "a write to", slot.name);
        FileModel& model = m_files[slot.name];
        if (int64_t(slot.held.size()) < position + length)
            slot.held.resize(size_t(position + length), kNone);
        for (int64_t i = 0; i < length; ++i) {
            // Added even when the write succeeded, because until the flush another handle may find
            // either the old value or this one.
            model.At(position + i).AddLater(bytes[size_t(i)]);
            slot.held[size_t(position + i)] = written ? int16_t(bytes[size_t(i)]) : kUnknown;
        }
        model.maxSize = std::max(model.maxSize, position + length);
    }

    void Read(Slot& slot, int64_t length)
    {
        if (!slot.file)
            return;
        ++m_result.steps;
        const int64_t position = KVFS_Tell(slot.file);
        // At least one byte, so that reading an empty file still has a real buffer to pass.
        std::vector<uint8_t> bytes(size_t(std::max<int64_t>(length, 1)));
        const int64_t count = ReadChecked(slot.file, bytes.data(), length);
        ExpectSound(count >= 0, "a read of", slot.name);
        for (int64_t i = 0; i < count; ++i) {
            const int64_t at = position + i;
            const int16_t held = at < int64_t(slot.held.size()) ? slot.held[size_t(at)] : kNone;
            Check(slot.name, at, bytes[size_t(i)], held, "read through the handle");
        }
    }

    void Flush(Slot& slot)
    {
        if (!slot.file)
            return;
        ++m_result.steps;
        // Taken before the flush, since it asks whether the handle still had something to store;
        // the costly check of the other files runs only then.
        const bool stored = !slot.file->clean;
        const bool flushed = KVFS_FlushFile(slot.file) == KVFS_OK;
        ExpectSound(flushed, "a flush of", slot.name);
        // After a failed flush nothing is acknowledged: the written values stay candidates beside
        // the old durable ones.
        if (!flushed)
            return;
        FileModel& model = m_files[slot.name];
        model.durableSize = KVFS_FileSize(slot.file);
        model.maxSize = std::max(model.maxSize, model.durableSize);
        for (size_t i = 0; i < slot.held.size(); ++i)
            if (slot.held[i] != kNone)
                model.At(int64_t(i)).Acknowledge(slot.held[i] >= 0 ? slot.held[i] : -1);
        if (stored)
            CheckOtherFiles(slot.name);
    }

    // What a write stored must not show in another file: each file without a handle
    // still reads what it may hold.
    void CheckOtherFiles(int written)
    {
        for (int name = 0; name < kNameCount; ++name) {
            // Files with a handle are left out to keep to one handle per name.
            if (name == written || !m_files[name].known || HasHandle(name))
                continue;
            KVFS_File* file = KVFS_OpenFile(m_store, kNames[name]);
            if (file == nullptr)
                continue; // a damaged store, or a sound one whose Verify reports it
            std::vector<uint8_t> bytes(size_t(std::max<int64_t>(KVFS_FileSize(file), 1)));
            const int64_t count = ReadChecked(file, bytes.data(), KVFS_FileSize(file));
            for (int64_t i = 0; i < count; ++i)
                Check(name, i, bytes[size_t(i)], kNone, "after a write to another file");
            KVFS_FreeFile(file);
        }
    }

    bool HasHandle(int name) const
    {
        for (const Slot& slot : m_slots)
            if (slot.file && slot.name == name)
                return true;
        return false;
    }

    void Free(Slot& slot)
    {
        // Unflushed bytes are dropped with the slot, but the model keeps them as later values, so
        // the file may read either way from now on.
        KVFS_FreeFile(slot.file);
        slot = Slot();
    }

    // The next position from `from` on whose byte must read as acknowledged; -1 if none.
    int64_t NextAcknowledged(const FileModel& model, int64_t from, int64_t size) const
    {
        // Bounded by the model as well as by the file, which can be longer than what the model has
        // seen.
        for (int64_t i = std::max<int64_t>(from, 0); i < size && i < int64_t(model.cells.size());
             ++i)
            if (model.cells[size_t(i)].durable >= 0 && !model.cells[size_t(i)].any)
                return i;
        return -1;
    }

    void Verify(int name)
    {
        FileModel& model = m_files[name];
        if (!model.known)
            return;
        int result = KVFS_OK;
        KVFS_File* file = KVFS_OpenFile(m_store, kNames[name], &result);
        if (file == nullptr) {
            Lost(std::string("\"") + kNames[name]
                 + "\" cannot be opened after reopening: " + KVFS_GetErrorText(m_store));
            return;
        }
        const int64_t size = KVFS_FileSize(file);
        // With 1000 acknowledged bytes and an unflushed append of 700, any size from 1000 to 1700
        // is accepted.
        if (size < model.durableSize || size > model.maxSize) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "\"%s\" has %lld bytes after reopening; acknowledged %lld, at most %lld",
                          kNames[name], (long long)size, (long long)model.durableSize,
                          (long long)model.maxSize);
            Lost(text);
        }
        std::vector<uint8_t> bytes(4096);
        int64_t position = 0;
        while (position < size) {
            const int64_t count = ReadChecked(file, bytes.data(), int64_t(bytes.size()));
            ExpectSound(count > 0, "reading after reopening", name);
            if (count <= 0) {
                // Damage of the file's own: what was acknowledged after it is reached
                // through the index.
                const int64_t next = NextAcknowledged(model, position, size);
                if (next < 0)
                    break;
                // If the unreadable byte is itself acknowledged, it is lost. Otherwise next lies
                // beyond position, so each jump moves forward and the loop ends.
                if (next == position || KVFS_Seek(file, next) != KVFS_OK) {
                    char text[200];
                    std::snprintf(text, sizeof text,
                                  "byte %lld of \"%s\" cannot be reached after reopening: %s",
                                  (long long)next, kNames[name],
                                  KVFS_GetErrorText(m_store).c_str());
                    Lost(text);
                    break;
                }
                position = next;
                continue;
            }
            for (int64_t i = 0; i < count; ++i)
                Check(name, position + i, bytes[size_t(i)], kNone, "after reopening");
            position += count;
        }
        KVFS_FreeFile(file);
        for (int64_t at : SeekTargets(size))
            ReadFromFreshHandle(name, at);
    }

    // Where a fresh handle seeks: both sides of block boundaries (the index decides
    // which block a position lies in), the start, the middle and the end.
    std::vector<int64_t> SeekTargets(int64_t size) const
    {
        const int64_t capacity = int64_t(m_store->blockSize) - 8;
        const int64_t boundaries = size / capacity;
        // Limits the seeks in long files. With 1016 bytes per block, 3000 bytes have 2 boundaries
        // and both are tried, giving 1015, 1016, 2031 and 2032; 98304 bytes have 96, of which
        // every twelfth and the last two are tried.
        const int64_t step = std::max<int64_t>(1, boundaries / 8);
        std::vector<int64_t> targets = {0, size / 2, size};
        for (int64_t k = 1; k <= boundaries; ++k) {
            if (k % step == 0 || k + 2 > boundaries) {
                targets.push_back(k * capacity - 1);
                targets.push_back(k * capacity);
            }
        }
        return targets;
    }

    void ReadFromFreshHandle(int name, int64_t position)
    {
        KVFS_File* file = KVFS_OpenFile(m_store, kNames[name]);
        if (file == nullptr)
            return;
        const bool reached = KVFS_Seek(file, position) == KVFS_OK;
        ExpectSound(reached, "a seek from a fresh handle in", name);
        // From the last byte of a block, 64 bytes reach into the next one, so the step across the
        // boundary is checked too.
        uint8_t bytes[64];
        const int64_t count = reached ? ReadChecked(file, bytes, sizeof bytes) : 0;
        for (int64_t i = 0; i < count; ++i)
            Check(name, position + i, bytes[size_t(i)], kNone, "read by a seek from a fresh handle",
                  false);
        KVFS_FreeFile(file);
    }

    // A store that does not open for writing is still read as far as it goes.
    void ReadEverythingReadOnly()
    {
        KVFS_Store* store = KVFS_OpenReadOnly(m_path.c_str());
        if (store == nullptr)
            return;
        std::vector<uint8_t> bytes(4096);
        for (const char* name : kNames) {
            KVFS_File* file = KVFS_OpenFile(store, name);
            // The contents are not compared with anything; only the used-count check in
            // ReadChecked applies. The loop ends at the end of the file or at the first failure.
            while (file && ReadChecked(file, bytes.data(), int64_t(bytes.size())) > 0) {}
            KVFS_FreeFile(file);
        }
        KVFS_Close(store);
    }

    std::string m_path;
    std::string m_image;          // the store file as the input gave it
    bool m_openedDamaged = false; // the last open found damage: nothing may be written
    KVFS_Store* m_store = nullptr;
    FileModel m_files[kNameCount];
    Slot m_slots[kSlots];
    BlockStoreRunResult m_result;
};

} // namespace

BlockStoreRunResult RunBlockStoreInput(const uint8_t* data, size_t size, const std::string& path)
{
    Runner runner(path);
    // The length is tested first, so that memcmp never reads past a shorter input.
    if (size >= 4 && std::memcmp(data, "KVFS", 4) == 0) {
        if (runner.Start(data, size)) {
            runner.StandardSteps();
            runner.Reopen();
        }
        return runner.Result();
    }
    // Clamped to what is there: a first byte of 10 in an input of 6 bytes gives 5 step bytes and
    // an empty image.
    const size_t stepBytes = size > 0 ? std::min<size_t>(data[0], size - 1) : 0;
    const uint8_t* steps = data + 1;
    // The inner minimum keeps the subtraction from wrapping round for an empty input, where 1 +
    // stepBytes exceeds size.
    if (!runner.Start(data + 1 + stepBytes, size - std::min(size, 1 + stepBytes)))
        return runner.Result();
    for (size_t at = 0; at < stepBytes;) {
        // Arguments missing at the end of the script stay zero, so a cut-off last step still runs
        // the same way each time.
        uint8_t args[4] = {};
        const int kind = steps[at++] % kStepKinds;
        for (uint8_t& arg : args)
            if (at < stepBytes)
                arg = steps[at++];
        runner.Step(kind, args);
    }
    runner.Reopen();
    return runner.Result();
}

} // namespace fscv::test
