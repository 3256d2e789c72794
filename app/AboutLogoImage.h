#pragma once
// The logo shown over the whole About box: a 640 x 480 JPEG held in the program.

extern const unsigned char kAboutLogoJpeg[];
extern const int kAboutLogoJpegSize;
