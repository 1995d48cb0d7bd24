// Resource and control ids, shared by the resource script and the dialog
// procedures. Plain #defines only: the resource compiler reads this file too.

#ifndef VESK_UI_RESOURCE_H_
#define VESK_UI_RESOURCE_H_

#define IDD_MAIN 101
#define IDD_HELP 104
#define IDI_VESK 107

// Main dialog (101)
#define IDC_LOAD 1000
#define IDC_UNIT_SECONDS 1001
#define IDC_UNIT_CENTISECONDS 1004
#define IDC_UNIT_MILLISECONDS 1005
#define IDC_RATE_1HZ 1006
#define IDC_RATE_2HZ 1007
#define IDC_RATE_4HZ 1008
#define IDC_RUN 1009
#define IDC_EXIT 1010
#define IDC_HELP_BUTTON 1014

// Help dialog (104)
#define IDC_HELP_TEXT 1011
#define IDC_HELP_SPARE 1020

#endif  // VESK_UI_RESOURCE_H_
