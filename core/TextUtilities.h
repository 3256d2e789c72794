#pragma once
// Small text and clock helpers shared by the databases, the time widgets and the main window.
// They hold no state, touch no window and may be called from any thread.

#include <wx/string.h>

// The local time zone's offset from UTC in whole hours without daylight saving
// (negative west of Greenwich). Half-hour zones truncate toward zero: UTC+5:30 gives 5.
int GetLocalStandardTimeOffsetHours();

// True when the local zone is known to be on daylight-saving time now
// (an unknown state counts as standard time).
bool IsLocalDaylightSavingNow();

// The text made safe to stand between the apostrophes of an SQL string literal:
// every apostrophe is doubled, every other character (double quotes included) is kept,
// so the database stores exactly the given text. Statements of this program bind their
// values instead; this is for the rare literal that has to be written out.
wxString EscapeSqlQuotes(const wxString& text);

// The text as a complete SQL string literal: EscapeSqlQuotes between apostrophes.
wxString QuoteSqlLiteral(const wxString& text);
