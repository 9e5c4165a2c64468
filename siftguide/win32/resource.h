// Resource identifiers of the wizard's Win32 front end: templates, icon, bitmap and
// strings. The controls' IDs are those of siftguide/pagecontroller.h (pages) and of
// the main window below.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN 102
#define IDI_SIFTGUIDE 103
#define IDD_CSV_PAGE 104
#define IDD_TEXT_PAGE 105
#define IDB_HEADER 106

// Controls of the main window.
#define IDC_TAB 1000
#define IDC_PAGE_LABEL 1001
#define IDC_HEADER_AREA 1002
#define IDC_HEADER_PICTURE 106

// The system-menu command that opens the about box.
#define IDM_ABOUTBOX 0x0010
