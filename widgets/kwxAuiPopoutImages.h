#pragma once
// The PNG images of the pop-out page tools (decode with BitmapFromMemory).

extern const unsigned char kPopoutIconPop[];
extern const int kPopoutIconPopSize;
extern const unsigned char kPopoutIconTab[];
extern const int kPopoutIconTabSize;
extern const unsigned char kPopoutIconFullScreen[];
extern const int kPopoutIconFullScreenSize;
extern const unsigned char kPopoutIconRestore[];
extern const int kPopoutIconRestoreSize;
