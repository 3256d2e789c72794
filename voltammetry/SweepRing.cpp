#include "voltammetry/SweepRing.h"

#include <algorithm>

SweepRing::SweepRing()
{
    Resize(kMinSlots, 0);
}

int SweepRing::Resize(int n, uint32_t samples)
{
    n = std::clamp(n, kMinSlots, kMaxSlots);
    // Slots that stay keep their arrays with the room they have,
    // so a ring rebuilt at the same size is refilled without allocating.
    m_Slots.resize(size_t(n));
    for (auto& slot : m_Slots) {
        if (slot == nullptr)
            slot = std::make_unique<SweepSlot>();
        else
            ResetSlot(*slot);
    }
    LendRooms(samples);
    for (auto& slot : m_Slots) {
        slot->samples.Resize(samples);
        // Room for a whole processed sweep, taken once here rather than
        // grown while the slot is processed.
        slot->secondLine.Reserve(samples);
    }
    m_WriteIndex = 0;
    return n;
}

void SweepRing::ResizeSamples(uint32_t samples)
{
    LendRooms(samples);
    for (auto& slot : m_Slots) {
        slot->samples.Clear();
        slot->samples.Resize(samples);
    }
}

namespace {

// Gives each slot's array of T (`arrayOf(slot)`) a room of `held` for
// `values` values, replacing the block unless it serves the slots.
template <typename T, typename ArrayOf>
void LendRoomsOf(PageBlock& held, const std::vector<std::unique_ptr<SweepSlot>>& slots,
                 uint32_t values, ArrayOf arrayOf)
{
    const size_t bytes = size_t(values) * sizeof(T);
    const bool kept = held.Serves(slots.size(), bytes);
    PageBlock fresh;
    if (!kept && values > 0)
        fresh = PageBlock(bytes, slots.size());
    const PageBlock& block = fresh.IsOk() ? fresh : held;
    const bool lend = fresh.IsOk() || kept;
    const uint32_t capacity = lend ? uint32_t(block.GetRoomBytes() / sizeof(T)) : 0;
    // Arrays that cannot move into a room (none made, or values that do not
    // fit) leave the old block before it goes.
    for (size_t i = 0; i < slots.size(); ++i) {
        auto& array = arrayOf(*slots[i]);
        if (!lend || !array.UseRoom(static_cast<T*>(block.Room(i)), capacity, fresh.IsOk()))
            array.LeaveRoom();
    }
    if (!kept)
        held = std::move(fresh);
}

} // namespace

void SweepRing::LendRooms(uint32_t samples)
{
    LendRoomsOf<float>(m_SampleRooms, m_Slots, samples,
                       [](SweepSlot& slot) -> SweepSamples& { return slot.samples; });
    LendRoomsOf<float>(m_LineRooms, m_Slots, samples,
                       [](SweepSlot& slot) -> SweepLine& { return slot.secondLine; });
}

void SweepRing::ResetSlot(SweepSlot& slot)
{
    slot.samples.Clear();
    slot.time = rzHighTime();
    slot.secondLine.Clear();
    slot.shown = true;
    slot.meanOf = 1;
}

void SweepRing::Clear()
{
    for (auto& slot : m_Slots) {
        slot->samples.Clear();
        slot->secondLine.Clear();
        slot->meanOf = 1;
    }
    m_WriteIndex = 0;
}

void SweepRing::UpdateSweepTimes(const rzHighTime& start, double periodSeconds)
{
    for (int i = 0; i < GetSize(); ++i)
        m_Slots[size_t(i)]->time = rzHighTime::AddSeconds(start, double(i) * periodSeconds);
}

double SweepRing::SecondsFromStart(int slot) const
{
    if (!IsValidSlot(slot))
        return 0.0;
    return (m_Slots[size_t(slot)]->time - m_Slots[0]->time).ToSeconds();
}

int SweepRing::FindSlotAtSeconds(double seconds) const
{
    // A slot's own seconds, taken back from its time, may land a rounding below it; a
    // microsecond is far below any sweep period.
    const double kRoundingSeconds = 1e-6;
    const rzHighTime cursor = rzHighTime::AddSeconds(m_Slots[0]->time, seconds + kRoundingSeconds);
    for (int i = 1; i < GetSize(); ++i) {
        if (m_Slots[size_t(i)]->time > cursor)
            return i - 1;
    }
    return GetSize() - 1;
}

void SweepRing::SetWriteIndex(int index)
{
    const int n = GetSize();
    m_WriteIndex = ((index % n) + n) % n;
}
