#pragma once
// Runs one input against the KVFS block store and checks that nothing the store
// acknowledged is lost: the body of the block store's fuzz target
// (tests/fuzz/block_store_fuzz.cpp) and of the replay of its corpus
// (tests/corpus/block_store) in the ordinary test suite.
//
// An input is either a store file as it is (it starts with "KVFS"), run with the
// standard steps below, or a script: byte 0 gives the length n of the steps that
// follow, bytes 1..n are the steps, the rest is the store file (fewer than 20 bytes:
// a new empty store with 1024-byte blocks). The standard steps open every name of
// the name table, read it, append 700 bytes and flush; then create every name with
// 3000 bytes; then reopen and check.
//
// A step is one byte (its value modulo 9) and up to four argument bytes:
//   0 create(name)           1 open(name, read everything)   2 write(slot, length, seed)
//   3 seek to the end(slot)  4 seek(slot, position)          5 read(slot, length)
//   6 flush(slot)            7 free without flushing(slot)   8 reopen the store and check
// Handles live in four slots; one name has at most one handle at a time (two handles
// of one file overwrite each other's directory entry, which no caller does). After the
// last step every handle is flushed and the store reopened and checked once more.
//
// What "acknowledged" means: a file that was created or opened exists; the bytes of a
// write are part of the file once a flush through the same handle returned 0 (until
// then they may or may not be there), and so is the size that flush stored; bytes read
// from an existing file read the same afterwards. After reopening, every such file
// opens, is at least as long as its last acknowledged size, and every acknowledged byte
// reads back as it was written (or as a later, unacknowledged write of it left it),
// read from the start and by seeks from fresh handles (block boundaries, middle, end).
// After each flush that stored something, every other file reads as it may.
//
// The open checks the whole store, so a store it found sound meets no damage later:
// every file its directory lists opens by its name as itself, and no seek within a
// file, read, write, flush or create fails (but for a name that exists). A store it
// found damaged is never written. No read, sound or damaged store, returns bytes past
// its block's used count (each read ends in one block and is checked for it).
//
// Thread safety: none; one call at a time per path.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fscv::test {

struct BlockStoreRunResult
{
    bool ok = true;      // nothing acknowledged was lost
    std::string failure; // what was lost, and where
    int steps = 0;       // store operations run
};

// The store file is written to (and read from) path.
BlockStoreRunResult RunBlockStoreInput(const uint8_t* data, size_t size, const std::string& path);

} // namespace fscv::test
