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

// The copy is written beside `path` (path + ".partial") and renamed onto it when
// complete. False, with the reason in `error`, when the source has fewer than 20
// records, `path` is the source itself, a record cannot be read, or the copy
// cannot be written: the file at `path` is then left as it was.
bool RewriteWithoutLinearBaseline(FSCV_BinaryFile& source, const std::string& path,
                                  std::string* error = nullptr);
