// Message boxes: a caption, one centred line of text and up to three push buttons, kept on a
// small stack so that one may open over another. They never block; the answer is a callback.
#pragma once

#include "gui/callback.h"

class Desktop;

// Opens a box centred on the desktop and activates it; returns at once. okText is always a
// button (null shows it without a caption); retryText and cancelText add buttons when given.
// A box past the stack's capacity (8 unless SetMsgBoxDepth changed it) is not shown. Closing a
// box activates the window that was active before it, then runs the button's callback (which
// may open another box), then destroys the box.
void MsgBox(Desktop* wh, const char* caption, const char* text, const char* okText, Callback<void()> onOk,
            const char* retryText, Callback<void()> onRetry, const char* cancelText, Callback<void()> onCancel);

// MsgBox with the caption "Error", no retry button and, when cancelText is given, a cancel
// button without callback.
void ErrorBox(Desktop* wh, const char* text, const char* okText, Callback<void()> onOk, const char* cancelText = nullptr);

// Destroys every open box and makes room for n (at least 0) boxes.
void SetMsgBoxDepth(int n);

// Boxes open now (boxes whose window went away with its desktop are not counted).
int MsgBoxCount();
