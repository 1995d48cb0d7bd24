// The help dialog: the fixed help text in a read-only, scrolling text box.

#include <windows.h>

#include <cstdio>

#include "ui/dialogs.h"
#include "ui/resource.h"

char helpBuffer[5000];

namespace {

// Lines joined by CR LF, no line break after the last. No "%" anywhere.
const char kHelpText[] =
    "　Vesk（Veskalon）はスプライン補間によって、心拍のR-R間隔データを一定時間単位で再サンプリングします。"
    "テキストファイル形式で読み込むデータを用意してください。データは1行に1つずつ並べてください。\r\n"
    "\r\n"
    "\r\n"
    "【使用方法】\r\n"
    "\r\n"
    "1.「データ読込」ボタンを押すとファイルダイアログが開くので、読み込みたいファイルを選択して「開く」を押します。\r\n"
    "\r\n"
    "2.「読込データの単位を選択してください」から、読み込んだデータの適切な時間単位を選択します。"
    "0.XXXなら「秒」、XXなら「1/100秒」、XXXならミリ秒です。\r\n"
    "\r\n"
    "例えば、\r\n"
    "88\r\n"
    "85\r\n"
    "92\r\n"
    "80\r\n"
    "76\r\n"
    "のようにデータが並んでいれば、「1/100秒」になります。\r\n"
    "\r\n"
    "3.「サンプリング周波数を選択してください」から、再サンプリングする周波数を選んでください。"
    "1Hzなら1秒間隔、2Hzなら0.5秒間隔、4Hzなら0.25秒間隔でデータを出力します。\r\n"
    "\r\n"
    "4.「実行」ボタンを押すと、読み込んだファイルと同じフォルダに「output.txt」として結果が出力されます。\r\n"
    "\r\n"
    "5.「終了」ボタンを押して、ソフトを終了させてください。\r\n"
    "\r\n"
    "\r\n"
    "【注意事項】\r\n"
    "\r\n"
    "　入出力データ共に、最大データ数は25000です。これを超えるとオーバーフローしてしまいます。"
    "4Hzで合計100分のデータを出力しようとすると24000データとなるので、これを上限の目安にしてください。\r\n"
    "\r\n"
    "\r\n"
    "【作成者】\r\n"
    "\r\n"
    "Vesk開発チーム\r\n"
    "\r\n"
    "\r\n"
    "・本ソフトは、Windows7/8/10での動作を確認しています。\r\n"
    "・本ソフトを使用したことにより得られる結果について、作成者は一切の責任を負いません。\r\n"
    "・本ソフトの著作権はVesk開発チームに帰属します。\r\n"
    "\r\n"
    "\r\n"
    "【更新履歴】\r\n"
    "\r\n"
    "2013/05/20\tVer1.0\t公開\r\n"
    "2013/07/08\tVer1.1\tミリ秒単位のデータに対応\r\n"
    "2014/02/14\tVer1.2\t4Hzでの出力に対応\r\n"
    "\t\t\tヘルプを追加\r\n"
    "2015/10/30\tVer1.3\tWindows10での動作を確認\r\n"
    "2016/04/11\tVer1.4\tデータ数とR-R間隔の確認を追加\r\n"
    "\t\t\toutput.txtに出力できなかったときに知らせるように変更";

static_assert(sizeof kHelpText <= sizeof helpBuffer, "the help text must fit helpBuffer");

}  // namespace

void FillHelpText() { std::snprintf(helpBuffer, sizeof helpBuffer, "%s", kHelpText); }

INT_PTR CALLBACK HelpDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      FillHelpText();
      SetWindowTextA(GetDlgItem(hwnd, IDC_HELP_TEXT), helpBuffer);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(hwnd, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}
