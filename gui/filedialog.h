// The file-open dialog: drive and file-type combo boxes, directory and file lists, a name field,
// OK and Cancel. It never blocks; the chosen path arrives through onOk.
#pragma once

#include "gui/callback.h"

class Desktop;
class String;
class StrList;

// Opens the dialog centred on the desktop and returns at once. Each mask item may hold several
// patterns separated by '|'; name item i describes mask item i (null lists: "All files(*.*)"
// with "*.*"). onOk gets the full path in the file system's bytes (the String is freed after
// the call: copy it) and the chosen type index; both callbacks run after the window that was
// active before the dialog is active again. The dialog changes the process's current directory.
// Opening a dialog while one is open closes the old one without an answer.
void FileDialog(Desktop* wh, const char* caption, const char* okText, Callback<void(String* path, int typeIndex)> onOk,
                const char* cancelText, Callback<void()> onCancel, StrList* filterNames, StrList* filterMasks,
                int currentFilter, bool sortLists, bool ascending);
