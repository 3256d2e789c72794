#pragma once
// LegendSplit: how much of a plotter its legend takes, along the axis of the
// split (the width of a legend on the left or right, the height of one on the
// top or bottom). The legend gets what it wants as long as the plot keeps its
// least room; beyond that it gives way, down to its own least extent (the
// swatch column), never below. A user's choice is kept within the same
// bounds. Plain arithmetic, callable from any thread.

class LegendSplit
{
public:
    // wanted: what the legend asks for; least: what it cannot do without;
    // plotRoom: what the plot keeps (its axis strip and its least data area).
    LegendSplit(int wanted, int least, int plotRoom);

    // The legend's extent when the two share total pixels (the sash excluded).
    int Extent(int total) const;
    // The user's extent, kept between the least and what the plot leaves.
    int Clamp(int chosen, int total) const;
    // The largest extent the plot leaves, the least at worst.
    int Most(int total) const;
    int Least() const { return m_least; }
    int Wanted() const { return m_wanted; }

private:
    int m_wanted;
    int m_least;
    int m_plotRoom;
};
