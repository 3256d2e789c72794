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

void SweepRing::LendRooms(uint32_t samples)
{
    const size_t rooms = 2 * m_Slots.size();
    const size_t bytes = size_t(samples) * sizeof(double);
    const bool kept = m_Rooms.Serves(rooms, bytes);
    PageBlock fresh;
    if (!kept && samples > 0)
        fresh = PageBlock(bytes, rooms);
    const PageBlock& block = fresh.IsOk() ? fresh : m_Rooms;
    const bool lend = fresh.IsOk() || kept;
    const uint32_t capacity = lend ? uint32_t(block.GetRoomBytes() / sizeof(double)) : 0;
    // Arrays that cannot move into a room (none made, or values that do not
    // fit) leave the old block before it goes.
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        for (size_t a = 0; a < 2; ++a) {
            SweepValues& values = a == 0 ? m_Slots[i]->samples : m_Slots[i]->secondLine;
            if (!lend
                || !values.UseRoom(static_cast<double*>(block.Room(2 * i + a)), capacity,
                                   fresh.IsOk()))
                values.LeaveRoom();
        }
    }
    if (!kept)
        m_Rooms = std::move(fresh);
}

void SweepRing::ResetSlot(SweepSlot& slot)
{
    slot.samples.Clear();
    slot.time = rzHighTime();
    slot.secondLine.Clear();
    slot.shown = true;
}

void SweepRing::Clear()
{
    for (auto& slot : m_Slots) {
        slot->samples.Clear();
        slot->secondLine.Clear();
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
