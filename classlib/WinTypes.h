// Platform handle types for headers that must not include <windows.h>. They are the same types
// <windows.h> declares, so the two can meet in one translation unit.
#pragma once

struct HWND__;
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HFONT__;
typedef HFONT__* HFONT;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HPEN__;
typedef HPEN__* HPEN;
struct HRGN__;
typedef HRGN__* HRGN;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
