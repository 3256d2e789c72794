#pragma once
// RewriteWithoutLinearBaseline: a copy of a recording with a slow drift taken out.
//
// The baseline is the straight line through two mean sweeps: the mean of records
// 10 to 19, placed at record 14.5, and the mean of the last 10 records, placed at
// their middle (count - 5.5). Every record of the copy is its own samples minus
// that line at its index, so a drift that grows evenly with the record index is
// removed exactly. The copy keeps the waveform, the header's scan rate, potentials
// and sweep period, and every record's time.
//
// GUI thread (it reads the reviewed file); no locks.

#include <string>

class FSCV_BinaryFile;

// The name the main window writes the copy to, in the current folder.
constexpr const char* kBaselineRewriteFileName = "output.fscv";

// False, with the reason in `error`, when the source has fewer than 20 records, a
// record cannot be read, or the copy cannot be written (a partial copy is removed).
bool RewriteWithoutLinearBaseline(FSCV_BinaryFile& source, const std::string& path,
                                  std::string* error = nullptr);
