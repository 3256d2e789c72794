#include "voltammetry/SweepRing.h"

#include <algorithm>

SweepRing::SweepRing()
{
    Resize(kMinSlots, 0);
}

int SweepRing::Resize(int n, uint32_t samples)
{
    n = std::clamp(n, kMinSlots, kMaxSlots);
    std::vector<std::unique_ptr<SweepSlot>> slots;
    slots.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        auto slot = std::make_unique<SweepSlot>();
        slot->samples.Resize(samples);
        slots.push_back(std::move(slot));
    }
    m_Slots.swap(slots);
    m_WriteIndex = 0;
    return n;
}

void SweepRing::Clear()
{
    for (auto& slot : m_Slots) {
        slot->samples.Clear();
        slot->firstLine.Clear();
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
    const rzHighTime cursor = rzHighTime::AddSeconds(m_Slots[0]->time, seconds);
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
