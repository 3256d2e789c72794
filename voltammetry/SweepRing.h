#pragma once
// SweepRing: the most recent sweeps of a run, one slot per sweep position, and
// what each slot shows: its samples, its computed time and its processed line.
//
// Slot i's time is the run's start plus i sweep periods, computed rather than
// taken from the arrival, so the slot index is also the time axis.
//
// Model first: a slot's processed line (the y values against the unfolded
// potential axis, as floats: what the views draw) is kept here, and the
// views read it in place; the drawing objects made from it belong to the
// views (see SweepDisplay). The exports compute the exact values again from
// the samples. The first ("raw") line of a slot is handed to the views when
// the slot is processed: a slot holds no copy of what its samples and its
// processed line already hold.
//
// Memory: the slots' samples and processed lines (floats) live in rooms of
// two blocks (PageBlock) sized for the ring, made when the slot count or the
// sweep length changes and kept while they stay: a ring reopened at its size
// fills the memory it has.
//
// Thread safety: NOT thread safe. The owner (SweepProcessor) guards the ring
// with its sweep-data lock.

#include "core/rzHighTime.h"
#include "platform/PageBlock.h"
#include "voltammetry/SweepLine.h"
#include "voltammetry/SweepSamples.h"

#include <cstdint>
#include <memory>
#include <vector>

struct SweepSlot
{
    SweepSamples samples; // sample k = current in nA
    rzHighTime time;
    SweepLine secondLine; // y values of the processed line
    bool shown = true;
    // The slots, from this one on, whose mean the lines show (1: its own sweep).
    int meanOf = 1;
};

class SweepRing
{
public:
    // A ring never has fewer slots than this, so "modulo N" is always defined.
    static constexpr int kMinSlots = 1;
    // Far above any cycle count (255) or stored session; bounds damaged input.
    static constexpr int kMaxSlots = 5000;

    SweepRing();
    SweepRing(const SweepRing&) = delete;
    SweepRing& operator=(const SweepRing&) = delete;

    // Makes n fresh slots (n clamped to kMinSlots..kMaxSlots), each holding
    // `samples` zero samples and empty shown lines, with room for `samples`
    // values in each line; the write index becomes 0. Returns the slot count.
    // Slots below both sizes are reset in place, keeping their memory.
    int Resize(int n, uint32_t samples);
    // Every slot holds `samples` zero samples (its processed line is kept).
    void ResizeSamples(uint32_t samples);
    int GetSize() const { return int(m_Slots.size()); }
    SweepSlot& Slot(int index) { return *m_Slots[size_t(index)]; }
    const SweepSlot& Slot(int index) const { return *m_Slots[size_t(index)]; }
    bool IsValidSlot(int index) const { return index >= 0 && index < GetSize(); }

    // Empties every slot's samples and lines; the write index becomes 0.
    void Clear();
    // slot i's time = start + i x period.
    void UpdateSweepTimes(const rzHighTime& start, double periodSeconds);
    // The time of the slot minus the time of slot 0, in seconds.
    double SecondsFromStart(int slot) const;
    // Seconds from slot 0 to the last slot: the time span the views show,
    // live and in review alike.
    double SpanSeconds() const { return SecondsFromStart(GetSize() - 1); }
    // The last slot whose time is not later than slot 0 + seconds (0 when the
    // cursor lies before slot 1, the last slot when no slot is later).
    int FindSlotAtSeconds(double seconds) const;

    int GetWriteIndex() const { return m_WriteIndex; }
    // Stored modulo the slot count (a negative index counts from the end).
    void SetWriteIndex(int index);

private:
    static void ResetSlot(SweepSlot& slot);
    // Gives every slot's arrays a room for `samples` values (a new block
    // unless the one held has rooms for these slots and that many values).
    void LendRooms(uint32_t samples);

    PageBlock m_SampleRooms; // one per slot
    PageBlock m_LineRooms;   // one per slot: the processed line
    std::vector<std::unique_ptr<SweepSlot>> m_Slots;
    int m_WriteIndex = 0;
};
