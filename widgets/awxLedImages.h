// The four 16 x 16 lamp drawings shared by the LED and the owner-drawn buttons:
// a shaded disc on a transparent surround ("None" outside the disc).
#pragma once

extern const char* const awxLedGreyXpm[];
extern const char* const awxLedRedXpm[];
extern const char* const awxLedGreenXpm[];
extern const char* const awxLedYellowXpm[];
