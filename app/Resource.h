// Resource and control ids of the application's own resources: the main
// dialog, the About box, the icons and strings. The overlay and the label tip
// keep theirs beside them (overlay/OverlayResource.h,
// controls/LabelTipResource.h).
#pragma once

#define IDR_MAINFRAME 128
#define IDI_ANALYSE 136
#define IDI_HIDE 137
#define IDI_EXIT 139
#define IDI_ABOUT 140
#define IDI_DUNMARROW 141
#define IDI_KESTILE 142

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_MAIN_DIALOG 102

#define IDM_ABOUTBOX 0x0010

#define IDC_DOWNLOAD_DUNMARROW 3
#define IDC_DOWNLOAD_KESTILE 4
#define IDC_HIDE 1005
#define IDC_ABOUT 1006
#define IDC_RADIO_HINT 1007
#define IDC_LABEL_HINT 1008
#define IDC_RADIO_AUTO 1009
#define IDC_LABEL_AUTO 1010
#define IDC_TIP_ANALYSE 1012
#define IDC_TIP_HIDE 1013
#define IDC_TIP_EXIT 1014
#define IDC_LINK_HELP 1015
#define IDC_LINK_BLOG 1016

// Items of the About box.
#define IDC_ABOUT_LINE1 1012
#define IDC_ABOUT_LINE2 1013
#define IDC_ABOUT_LINE3 1014
#define IDC_ABOUT_TITLE 1015

#define IDHK_ANALYSE 100
#define IDHK_TOGGLE 102

#define IDT_TRACK 1
