// The program's entry: the toolkit's start-up runs FSCV_wxApp.
#include "app/mainwindow/FSCV_wxApp.h"

wxIMPLEMENT_APP(FSCV_wxApp);
