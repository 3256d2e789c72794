#pragma once
// Gives the pages of freed heap memory back to the system.
//
// The allocator keeps memory that was freed for the next allocation, and returns only
// a free stretch at the very top of the heap by itself. A program that draws for hours
// frees and reallocates its drawing temporaries (the toolkit's, the GL driver's) around
// blocks that stay, so the free stretches in the middle add up and stay resident: at
// 100 sweeps a second about 40 MB an hour, while the memory in use stays level.
// Returning them keeps the resident size at what is in use.
//
// Any thread; it briefly takes each allocator arena's lock in turn.

// Returns the free pages of every arena to the system; true when some were returned.
bool ReturnFreeHeapPages();
