// The dialog procedures and the program-wide buffers of the user interface.
//
// WinMain (declared by <windows.h>) opens the main dialog; everything else
// happens in its procedure, one command at a time, on the one thread.

#ifndef VESK_UI_DIALOGS_H_
#define VESK_UI_DIALOGS_H_

#include <windows.h>

// The main dialog (template IDD_MAIN): load, run, help and exit.
INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs the open-file dialog on `ofn` with `filename` (1024 bytes) as its
// buffer. True when a file was chosen; its path then stands in `filename`
// and its folder is the current directory (set explicitly, whatever the
// dialog did).
bool ChooseInputFile(char* filename);

// The help dialog (template IDD_HELP): shows the help text, ends on IDCANCEL.
INT_PTR CALLBACK HelpDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Copies the help text into helpBuffer.
void FillHelpText();

extern char helpBuffer[5000];
extern char filename[1024];
extern OPENFILENAMEA ofn;

#endif  // VESK_UI_DIALOGS_H_
