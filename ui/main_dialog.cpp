// The entry point and the main dialog: load, run, help and exit.

#include <windows.h>

#include <cstring>
#include <optional>

#include "os/file_identity.h"
#include "model/app_state.h"
#include "model/output_writer.h"
#include "model/series_reader.h"
#include "ui/dialogs.h"
#include "ui/resource.h"

// The program's state: zero-filled before the dialog opens, kept until exit.
static vesk::AppState appState;
// The file the data was loaded from: a run never writes output.txt over it,
// whatever name or path leads to it (a hard or symbolic link too).
static std::optional<vesk::FileIdentity> loadedFile;

OPENFILENAMEA ofn;
char filename[1024];

namespace {

const char kErrorCaption[] = "エラー";

void ShowError(HWND owner, const char* text) { MessageBoxA(owner, text, kErrorCaption, MB_OK); }

void LoadInputFile() {
  if (!ChooseInputFile(filename)) {
    // Cancelled: nothing changes. A path too long for the buffer is not a
    // cancel, and the data loaded before stays loaded.
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
      ShowError(NULL,
                "ファイルのパスが長すぎます。パスが1023バイト以内のファイルを選択してください。");
    }
    return;
  }
  loadedFile.reset();
  switch (vesk::ReadSeries(filename, appState)) {
    case vesk::ReadOutcome::Loaded: loadedFile = vesk::IdentityOfPath(filename); break;
    case vesk::ReadOutcome::Invalid: ShowError(NULL, "入力データが不正です。"); break;
    case vesk::ReadOutcome::TooManyValues:
      ShowError(NULL, "入力データが多すぎます。最大データ数は25000です。");
      break;
  }
}

void RunAndWriteOutput(HWND hwnd) {
  // A button found unchecked changes nothing: the selections are sticky.
  if (IsDlgButtonChecked(hwnd, IDC_UNIT_SECONDS) == BST_CHECKED) appState.unitsPerSecond = 1;
  if (IsDlgButtonChecked(hwnd, IDC_UNIT_CENTISECONDS) == BST_CHECKED) appState.unitsPerSecond = 100;
  if (IsDlgButtonChecked(hwnd, IDC_UNIT_MILLISECONDS) == BST_CHECKED)
    appState.unitsPerSecond = 1000;
  if (IsDlgButtonChecked(hwnd, IDC_RATE_1HZ) == BST_CHECKED) appState.sampleRateHz = 1;
  if (IsDlgButtonChecked(hwnd, IDC_RATE_2HZ) == BST_CHECKED) appState.sampleRateHz = 2;
  if (IsDlgButtonChecked(hwnd, IDC_RATE_4HZ) == BST_CHECKED) appState.sampleRateHz = 4;

  switch (vesk::RunResampling(appState)) {
    case vesk::RunOutcome::Computed: {
      // The loaded file itself is never replaced: nothing is written.
      if (loadedFile && vesk::IdentityOfPath("output.txt") == loadedFile) {
        ShowError(hwnd,
                  "output.txtは読み込んだファイルと同じファイルのため、出力できません。"
                  "別のフォルダのファイルを読み込んでください。");
        break;
      }
      // Written beside output.txt and moved into place whole; a write that
      // fails leaves the old output.txt as it was.
      bool written = false;
      {
        vesk::OutputFile fout = vesk::OpenOutputFile("output.txt");
        written = vesk::WriteOutput(fout, appState) && vesk::CommitOutput(fout);
      }  // the part of a failed write is removed here, before its box shows
      if (written) {
        MessageBoxA(hwnd, "output.txtに出力しました。", "完成", MB_OK);
      } else {
        ShowError(hwnd, "output.txtに出力できませんでした。");
      }
      break;
    }
    case vesk::RunOutcome::NoData: ShowError(hwnd, "データを入力してください。"); break;
    case vesk::RunOutcome::NeedUnitAndRate:
      ShowError(hwnd, "単位と周波数を選択してください。");
      break;
    case vesk::RunOutcome::TooFewValues:
      ShowError(hwnd, "データが少なすぎます。2つ以上のデータを入力してください。");
      break;
    case vesk::RunOutcome::NoSamples:
      ShowError(hwnd, "出力データがありません。単位と周波数を確認してください。");
      break;
    case vesk::RunOutcome::TooManySamples:
      ShowError(hwnd, "出力データ数が25000を超えます。周波数を下げるか、データを分けてください。");
      break;
    case vesk::RunOutcome::BadInterval:
      ShowError(hwnd, "0以下のR-R間隔があります。入力データを確認してください。");
      break;
    case vesk::RunOutcome::SpanTooLarge:
      ShowError(hwnd, "R-R間隔の合計が大きすぎます。入力データを確認してください。");
      break;
    case vesk::RunOutcome::ResultNotFinite:
    case vesk::RunOutcome::ResultNotPositive:
      ShowError(hwnd, "補間結果が数値になりませんでした。入力データを確認してください。");
      break;
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
  DialogBoxParamA(hInstance, MAKEINTRESOURCEA(IDD_MAIN), NULL, MainDialogProc, 0);
  return 0;
}

bool ChooseInputFile(char* filename) {
  // Each time from an empty name; the dialog opens in the current
  // directory, which is the folder of the file chosen last.
  filename[0] = '\0';
  std::memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "text file(*.txt)\0*.txt\0all file(*.*)\0*.*\0";
  ofn.nFilterIndex = 0;
  ofn.lpstrFile = filename;
  ofn.nMaxFile = sizeof ::filename;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ofn.lpstrDefExt = "txt";
  if (GetOpenFileNameA(&ofn) != 1) return false;
  // The chosen file's folder becomes the current directory, where the run
  // writes output.txt. The dialog does this itself on Windows, but not
  // under Wine for a full path typed into its name box, so it is done here
  // for every platform.
  char folder[sizeof ::filename];
  std::memcpy(folder, filename, ofn.nFileOffset);
  folder[ofn.nFileOffset] = '\0';
  SetCurrentDirectoryA(folder);
  return true;
}

INT_PTR CALLBACK MainDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_LOAD: LoadInputFile(); return TRUE;
        case IDC_RUN: RunAndWriteOutput(hwnd); return TRUE;
        case IDC_EXIT: EndDialog(hwnd, 0); return TRUE;
        case IDC_HELP_BUTTON:
          DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_HELP), hwnd, HelpDialogProc, 0);
          return TRUE;
      }
      return FALSE;  // the radio buttons and IDCANCEL (Escape) included
  }
  return FALSE;
}
