// The record a modal dialog edits: handed to DialogBoxParamA as its last
// argument, it arrives with WM_INITDIALOG and is kept in the dialog's
// DWLP_USER for the messages that follow. Messages that come before
// WM_INITDIALOG find no record (null).
#pragma once

#include <windows.h>

template <typename Record>
void KeepDialogRecord(HWND dialog, Record* record) {
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
}

template <typename Record>
Record* DialogRecord(HWND dialog) {
  return reinterpret_cast<Record*>(GetWindowLongPtrA(dialog, DWLP_USER));
}
